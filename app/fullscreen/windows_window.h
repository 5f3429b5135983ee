#pragma once

namespace vensara::fullscreen {

// The class name of the host's top-level window, by which the application finds its own window.
inline constexpr char kHostWindowClass[] = "QUORVEL_RUNNER_WIN32_WINDOW";

// Switches the host program's top-level window between its framed state and full screen on its monitor. The
// state is the window's, one for the whole process: every full-screen control reads it through
// `isFullscreen` rather than keeping a flag of its own, which another control's switch would leave stale.
class WindowsWindow {
public:
    WindowsWindow() = delete;

    // Answers whether the window is in full screen after the call; false also when this process has no such
    // window or its placement cannot be read. Called on the UI thread only.
    static bool toggleFullscreen();
    // Whether the window is in full screen now; false when this process has no such window.
    static bool isFullscreen();
};

} // namespace vensara::fullscreen
