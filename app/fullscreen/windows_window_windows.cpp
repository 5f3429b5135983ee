#include "windows_window.h"

#include <memory>
#include <optional>
#include <windows.h>

namespace vensara::fullscreen {
namespace {

constexpr wchar_t kClassName[] = L"QUORVEL_RUNNER_WIN32_WINDOW";
// WS_OVERLAPPEDWINDOW: caption, system menu, thick frame, minimise and maximise boxes.
constexpr LONG_PTR kFrameBits = 0x00CF0000;

// The full-screen state of the process: present exactly while the window is in full screen.
std::optional<LONG_PTR> savedStyle;
std::unique_ptr<WINDOWPLACEMENT> savedPlacement;

// This process's top-level window of the host's class; other processes may have windows of the same class.
HWND find() {
    const DWORD own = GetCurrentProcessId();
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kClassName, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == own) {
            return window;
        }
    }
    return nullptr;
}

bool enter(HWND window) {
    auto placement = std::make_unique<WINDOWPLACEMENT>();
    placement->length = sizeof(WINDOWPLACEMENT);
    MONITORINFO monitorInfo{};
    monitorInfo.cbSize = sizeof(MONITORINFO);
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (!GetWindowPlacement(window, placement.get()) || !GetMonitorInfoW(monitor, &monitorInfo)) {
        return false;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    savedStyle = style;
    savedPlacement = std::move(placement);
    SetWindowLongPtrW(window, GWL_STYLE, style & ~kFrameBits);
    // The whole monitor, task bar included, not its work area.
    const RECT& area = monitorInfo.rcMonitor;
    SetWindowPos(window, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER);
    return true;
}

bool leave(HWND window) {
    // The placement brings a maximised window back maximised; with WS_MAXIMIZE already in the style it would
    // take the window for maximised and leave it at the monitor's rectangle, over the task bar.
    SetWindowLongPtrW(window, GWL_STYLE, *savedStyle & ~static_cast<LONG_PTR>(WS_MAXIMIZE));
    SetWindowPlacement(window, savedPlacement.get());
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    savedPlacement.reset();
    savedStyle.reset();
    return false;
}

} // namespace

bool WindowsWindow::toggleFullscreen() {
    HWND window = find();
    if (!window) {
        return false;
    }
    if (!savedPlacement) {
        return enter(window);
    }
    return leave(window);
}

// Only this switch takes the window into and out of its borderless full screen.
bool WindowsWindow::isFullscreen() {
    return savedPlacement != nullptr && find() != nullptr;
}

} // namespace vensara::fullscreen
