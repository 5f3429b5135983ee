/*
 * Wraps a top-level window in an object and keeps a content window filling its client area.
 * Opening passes the object through CreateWindowExW to the window procedure, which stores it with
 * the handle and sends later messages to HandleMessage. Closing by the user and closing by the
 * object both end in TearDown. All objects share one window class, registered on first opening and
 * removed when the last object is gone.
 */
#include "win32_window.h"

#include "host_support.h"
#include "vensara_embedding.h"

namespace vensara::host {
namespace {

constexpr int kIconResource = 101;

// Counts Win32Window objects, not open windows, so the class stays registered while an object
// exists without a window.
int& liveWindowCount() {
    static int count = 0;
    return count;
}

struct WindowClassRecord {
    bool registered = false;
};

WindowClassRecord& windowClassRecord() {
    static WindowClassRecord record;
    return record;
}

void registerWindowClass() {
    WindowClassRecord& record = windowClassRecord();
    if (record.registered) {
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
    record.registered = true;
}

// Older systems lack the function, and then the frame simply keeps its size.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) {
        return;
    }
    using Function = BOOL(WINAPI*)(HWND);
    // Looked up at run time, since a direct import would stop the program from loading where the
    // function is absent.
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (function) {
        function(window);
    }
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window() {
    ++liveWindowCount();
}

Win32Window::~Win32Window() {
    // Lowered before TearDown, so the last object sees zero there and unregisters the class.
    --liveWindowCount();
    TearDown();
}

// Position and size are given for 96 DPI. On a 144 DPI monitor the scale is 1.5, so 1280x720 opens
// as 1920x1080. Any window already open is torn down first.
bool Win32Window::OpenTopLevelWindow(const std::wstring& title, int x, int y, int width, int height) {
    TearDown();
    registerWindowClass();

    const POINT origin{x, y};
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const double scale = ve_get_dpi_for_monitor(monitor) / 96.0;

    HWND window =
        CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, static_cast<int>(x * scale),
                        static_cast<int>(y * scale), static_cast<int>(width * scale),
                        static_cast<int>(height * scale), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) {
        return false;
    }
    ApplyTitleBarTheme(window);
    // WM_NCCREATE has set m_window by now, so AfterCreate can use it. Its result becomes the
    // result of opening.
    return AfterCreate();
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages that arrive before this one find no stored object and get default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        // The handle is already being destroyed, so it is cleared to keep TearDown from destroying
        // it again.
        m_window = nullptr;
        TearDown();
        if (m_quitWhenClosed) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_SIZE:
        if (m_child) {
            const RECT client = ClientRect();
            MoveWindow(m_child, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_child) {
            SetFocus(m_child);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Taking the suggested rectangle changes the size, and the WM_SIZE that follows refits the
        // content.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplyTitleBarTheme(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

// Runs twice when it destroys a window itself, the second time from WM_DESTROY, so BeforeDestroy
// must tolerate repeated calls.
void Win32Window::TearDown() {
    BeforeDestroy();
    if (m_window) {
        // The handle goes first: WM_DESTROY comes back here while DestroyWindow runs.
        HWND window = m_window;
        m_window = nullptr;
        DestroyWindow(window);
    }
    if (liveWindowCount() == 0) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        // Reset so that a window opened later registers the class again.
        windowClassRecord().registered = false;
    }
}

void Win32Window::SetContentWindow(HWND content) {
    m_child = content;
    // Reparented before the move, because a child's position is measured from its parent's client
    // area. The top-level window must already exist.
    SetParent(content, m_window);
    const RECT client = ClientRect();
    MoveWindow(content, client.left, client.top, client.right - client.left, client.bottom - client.top,
               TRUE);
    SetFocus(content);
}

// Left and top are 0, so right and bottom are the width and height.
RECT Win32Window::ClientRect() const {
    RECT client{};
    GetClientRect(m_window, &client);
    return client;
}

bool Win32Window::Reveal() {
    // ShowWindow reports whether the window was visible before, so the first reveal of a hidden
    // window returns false.
    return ShowWindow(m_window, SW_SHOWNORMAL) != 0;
}

} // namespace vensara::host
