/*
 * Runs a desktop program on a private Xvfb display and drives it from outside through xdotool
 * input events, screen reads and signals. Constructing the session points the environment of the
 * calling process at folders of its own and at the new display; every child spawned later inherits
 * that, so the session has to exist before anything else looks up those folders. `start` then
 * finds the program's window, which the input and close calls rely on. Waiting for the screen
 * rests on comparing short fingerprints of its pixels, taken before and after an action.
 */
#include "program_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vensara::test_support {

namespace {

using namespace std::chrono_literals;

// Nothing is copied: the entries point into the strings of `arguments` and hold only as long as
// those do.
std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // The exec family finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    return argv;
}

// Starts a program found on PATH with its standard output and error going to `log` (appended to).
pid_t spawnLogged(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    // Comes after standard output is opened, so that both streams share that one open file and
    // their lines keep their order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv = argvOf(arguments);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, 0 meaning success; -1 stands for "no process"
    // throughout the session.
    return failed == 0 ? pid : -1;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the child has ended; reaps it when it has.
bool ended(pid_t pid) {
    int status = 0;
    // With WNOHANG the call gives 0 while the child still runs. The exit status is dropped here,
    // which is why `close` does its own waiting.
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Blocks until the child is gone and reaped, then resets the caller's pid to -1. A second call
// therefore does nothing, and a number the system has since given to another process is never
// signalled.
void stop(pid_t& pid, int signal) {
    if (pid > 0) {
        ::kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
}

} // namespace

// Runs a program to its end and gathers its standard output; standard error stays the caller's.
// `status` is set only after a normal exit: a failed pipe or spawn, or a death by signal, leaves
// it at its initial value.
CommandResult runCommand(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> argv = argvOf(arguments);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go first: while it is open, the read loop would
    // never see the end of the output.
    close(pipeEnds[1]);
    CommandResult result;
    char buffer[65536];
    // Reads to the end before waiting for the child, as a child with more output than the pipe
    // holds would block in its write and never exit.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (failed != 0) {
        return result;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

// Gives three bytes per pixel, row by row, so a 2 by 1 image yields 6 bytes; empty when the
// conversion fails.
std::vector<unsigned char> imageRgb(const std::filesystem::path& file) {
    const CommandResult read = runCommand({"convert", file.string(), "-depth", "8", "rgb:-"});
    if (read.status != 0) {
        return {};
    }
    return {read.output.begin(), read.output.end()};
}

// Asks `done` at least once, even with a limit of zero, and once more after the limit, so a
// condition that came true in between still counts. The limit does not cut short a slow `done`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return done();
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

ProgramSession::ProgramSession(std::filesystem::path folder, SessionTools tools)
    : m_folder(std::move(folder))
    , m_tools(std::move(tools)) {
    for (const char* name : {"home", "data", "config", "runtime"}) {
        std::filesystem::create_directories(m_folder / name);
    }
    // The XDG rules want the runtime folder open to its owner alone.
    std::filesystem::permissions(m_folder / "runtime", std::filesystem::perms::owner_all);
    // No sound server and an ALSA default that cannot open, on any machine: the first output the program
    // finds is then the JACK server of the test.
    std::ofstream(m_folder / "home" / ".asoundrc") << "pcm.!default { type hw card 99 }\n";
    setenv("PULSE_SERVER", ("unix:" + (m_folder / "runtime" / "no-sound-server").string()).c_str(), 1);
    setenv("HOME", (m_folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_folder / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    // Xvfb picks a free display and writes its number once it accepts connections.
    const std::filesystem::path displayFile = m_folder / "display";
    const int fd = open(displayFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child inherits the file as descriptor 3, the one named to `-displayfd`.
    posix_spawn_file_actions_adddup2(&actions, fd, 3);
    const std::filesystem::path xvfbLog = m_folder / "xvfb.log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, xvfbLog.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<char*> argv =
        argvOf({"Xvfb", "-displayfd", "3", "-screen", "0", "1600x900x24", "-nolisten", "tcp"});
    const int failed = posix_spawnp(&m_xvfb, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    if (failed != 0) {
        m_xvfb = -1;
        throw std::runtime_error("Xvfb could not be started; scripts/setup installs it");
    }
    waitUntil([&] { return contents(displayFile).find('\n') != std::string::npos; }, 10s);
    const std::string number = contents(displayFile);
    if (number.empty()) {
        // A destructor does not run for an object whose constructor throws, so the server is
        // stopped here.
        stop(m_xvfb, SIGTERM);
        throw std::runtime_error("Xvfb did not start: " + contents(xvfbLog));
    }
    // The file's "99" and newline become ":99".
    m_display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", m_display.c_str(), 1);
}

// The program ends before the display it draws on.
ProgramSession::~ProgramSession() {
    stop(m_program, SIGKILL);
    stop(m_xvfb, SIGTERM);
}

bool ProgramSession::start(const std::filesystem::path& executable, std::string& failure) {
    m_program = spawnLogged({executable.string()}, m_folder / "program.log");
    if (m_program < 0) {
        failure = executable.string() + " could not be started";
        return false;
    }
    // `--sync` waits for a matching visible window, and `timeout` bounds that wait with a non-zero
    // status. When it fails the program is left running, for `close`, `kill` or the destructor to
    // end.
    const CommandResult found =
        runCommand({"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vensara$"});
    m_window = found.output.substr(0, found.output.find('\n'));
    if (found.status != 0 || m_window.empty()) {
        failure = "the program showed no window within 30 seconds";
        return false;
    }
    // `key` and `type` name no window, so their events go to whichever has the focus.
    runCommand({"xdotool", "windowfocus", "--sync", m_window});
    restPointer();
    return true;
}

bool ProgramSession::running() {
    if (m_program > 0 && ended(m_program)) {
        m_program = -1;
    }
    return m_program > 0;
}

std::string ProgramSession::log() const {
    return contents(m_folder / "program.log");
}

// Returns the program's own exit code, or -1 when it was not running, could not be asked, died by
// a signal or outlasted 30 seconds. An end already noticed by `running` also gives -1, since the
// status was reaped there.
int ProgramSession::close() {
    if (m_program < 0 || runCommand({m_tools.closeRequest.string(), m_window}).status != 0) {
        stop(m_program, SIGKILL);
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(m_program, &status, WNOHANG) == m_program) {
            m_program = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(50ms);
    }
    stop(m_program, SIGKILL);
    return -1;
}

// SIGKILL cannot be caught, so the program gets no chance to save; on return it is gone and its
// files can be examined.
void ProgramSession::kill() {
    stop(m_program, SIGKILL);
}

void ProgramSession::click(WindowPoint at) const {
    runCommand({"xdotool", "mousemove", "--sync", std::to_string(kWindowX + at.x),
                std::to_string(kWindowY + at.y), "click", "1"});
}

void ProgramSession::key(const std::string& keys) const {
    runCommand({"xdotool", "key", keys});
}

void ProgramSession::type(const std::string& text) const {
    runCommand({"xdotool", "type", "--delay", "40", text});
}

// A fixed resting place keeps hover effects under the pointer out of the compared images.
void ProgramSession::restPointer() const {
    runCommand({"xdotool", "mousemove", "--sync", "1500", "850"});
}

std::vector<unsigned char> ProgramSession::rgb(const WindowArea& area) const {
    const CommandResult read = runCommand({m_tools.screenPixels.string(), std::to_string(kWindowX + area.x),
                                           std::to_string(kWindowY + area.y), std::to_string(area.width),
                                           std::to_string(area.height)});
    if (read.status != 0) {
        return {};
    }
    return {read.output.begin(), read.output.end()};
}

// The byte count leads the hash: a 36 by 36 area gives a text starting with "3888:".
std::string ProgramSession::pixels(const WindowArea& area) const {
    const std::vector<unsigned char> bytes = rgb(area);
    // FNV-1a: a change of any pixel changes it.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : bytes) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return std::to_string(bytes.size()) + ":" + std::to_string(hash);
}

void ProgramSession::screenshot(const std::filesystem::path& file) const {
    const std::vector<unsigned char> pixels = rgb(whole());
    const std::filesystem::path raw = m_folder / "screen.ppm";
    // A binary PPM is this short header followed by the raw RGB bytes. The temporary stream closes
    // at the end of the statement, so the file is complete before `convert` reads it.
    std::ofstream(raw, std::ios::binary) << "P6\n"
                                         << kWindowWidth << " " << kWindowHeight << "\n255\n"
                                         << std::string(pixels.begin(), pixels.end());
    runCommand({"convert", raw.string(), file.string()});
}

// Succeeds once two readings 150 ms apart agree and differ from `before`: with A before, the
// readings A, B, C, C succeed at the second C, while A, B, A, A do not. It gives up after 60
// rounds, at least 9 seconds, so an area that never settles also fails.
bool ProgramSession::waitForChange(const std::string& before, const WindowArea& area) const {
    std::string previous = pixels(area);
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(150ms);
        const std::string current = pixels(area);
        if (current == previous && current != before) {
            return true;
        }
        previous = current;
    }
    return false;
}

bool ProgramSession::clickAndWait(WindowPoint at) const {
    // Taken before the click, as a quick response could otherwise already be in the image it is
    // compared with.
    const std::string before = pixels();
    click(at);
    restPointer();
    return waitForChange(before);
}

} // namespace vensara::test_support
