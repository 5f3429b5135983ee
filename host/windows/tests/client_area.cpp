// Prints where the host's top-level window shows its content: the client area's screen position and size, as
// "x y width height". Wine draws the frame itself where no window manager runs, so the content does not start
// at the window's origin. Answers 0 when there was such a window.

#include <cstdio>
#include <windows.h>

int main() {
    HWND window = FindWindowW(L"QUORVEL_RUNNER_WIN32_WINDOW", nullptr);
    RECT client{};
    POINT origin{0, 0};
    if (!window || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
        return 1;
    }
    std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right - client.left,
                client.bottom - client.top);
    return 0;
}
