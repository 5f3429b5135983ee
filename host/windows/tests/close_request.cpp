// Asks the host's top-level window to close, as the system does when the user closes it: a WM_CLOSE posted to
// the window of the host's class. Answers 0 when there was such a window.

#include <windows.h>

int main() {
    HWND window = FindWindowW(L"QUORVEL_RUNNER_WIN32_WINDOW", nullptr);
    if (!window || !PostMessageW(window, WM_CLOSE, 0, 0)) {
        return 1;
    }
    return 0;
}
