#pragma once

// The real program as a user meets it: started on a private X server with user folders of its own, and
// driven only by X input events (xdotool), seen only through the screen (ImageMagick's import).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vensara::test_support {

// A point in the program window's own pixels.
struct WindowPoint {
    int x = 0;
    int y = 0;
};

// A rectangle of the program window's own pixels.
struct WindowArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Runs a program found on PATH to its end; its exit status (-1 when it could not start or did not exit
// normally) and what it wrote to its standard output.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult runCommand(const std::vector<std::string>& arguments);

// The pixels of an image file (ImageMagick reads it), 8-bit RGB, row by row; empty when it cannot be read.
std::vector<unsigned char> imageRgb(const std::filesystem::path& file);

// The tools of the build that act as the window manager and the screen reader would.
struct SessionTools {
    std::filesystem::path closeRequest; // asks a window to close: <tool> <window id>
    std::filesystem::path screenPixels; // RGB of a screen rectangle: <tool> <x> <y> <width> <height>
};

class ProgramSession {
public:
    // The window's place and size: the host puts its 1280x720 window at 10,10, and without a window manager
    // it has no frame.
    static constexpr int kWindowX = 10;
    static constexpr int kWindowY = 10;
    static constexpr int kWindowWidth = 1280;
    static constexpr int kWindowHeight = 720;

    // A private Xvfb and user folders (home, data, configuration, runtime) under `folder`, kept across
    // program starts. They are set in this process's environment, which the program and the tools start
    // with, so that what this process makes through the program's own code lands where the program looks.
    // The session's X server ends with it. Throws std::runtime_error when Xvfb cannot be started.
    ProgramSession(std::filesystem::path folder, SessionTools tools);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Starts the program `executable` with its output going to a log, and waits (30 s) until its window
    // shows; false with the reason when it does not.
    bool start(const std::filesystem::path& executable, std::string& failure);
    bool running();
    pid_t pid() const { return m_program; }
    // What the program wrote so far.
    std::string log() const;
    // Asks the window to close as a window manager would and waits (30 s) for the program to end; its exit
    // status, or -1 when it did not end (it is then killed).
    int close();
    // Ends the program at once (SIGKILL), as a power cut or a crash would.
    void kill();

    void click(WindowPoint at) const;
    void key(const std::string& keys) const;
    void type(const std::string& text) const;
    // Moves the pointer off the window, so that no hover or tooltip shows on what is looked at.
    void restPointer() const;

    // A digest of what the display shows of the area (the whole window when none is given).
    std::string pixels(const WindowArea& area = whole()) const;
    // The area's pixels, 8-bit RGB, row by row; read without grabbing the X server, which would stall the
    // program.
    std::vector<unsigned char> rgb(const WindowArea& area) const;
    // The window as a PNG file.
    void screenshot(const std::filesystem::path& file) const;
    // Waits (9 s) until the area shows something other than `before` and stays so for a moment (animations
    // ended); false when it does not.
    bool waitForChange(const std::string& before, const WindowArea& area = whole()) const;
    // Clicks and waits until the window shows the answer.
    bool clickAndWait(WindowPoint at) const;

    static WindowArea whole() { return {0, 0, kWindowWidth, kWindowHeight}; }

private:
    std::filesystem::path m_folder;
    SessionTools m_tools;
    std::string m_display;
    std::string m_window;
    pid_t m_xvfb = -1;
    pid_t m_program = -1;
};

// Calls `done` every 50 ms until it answers true or `limit` has passed; its last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

} // namespace vensara::test_support
