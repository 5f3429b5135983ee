#pragma once

#include <string>
#include <windows.h>

namespace vensara::host {

// The name by which the application module finds its own top-level window.
inline constexpr wchar_t kWindowClassName[] = L"QUORVEL_RUNNER_WIN32_WINDOW";

// A top-level window of the host's class, with hooks for the content it carries.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Title, origin and size in logical pixels, scaled to the DPI of the monitor nearest the origin. The
    // window is created hidden. Answers whether the window and its content exist.
    bool OpenTopLevelWindow(const std::wstring& title, int x, int y, int width, int height);
    void QuitWhenClosed(bool quitWhenClosed) { m_quitWhenClosed = quitWhenClosed; }
    void SetContentWindow(HWND content);
    RECT ClientRect() const;
    // Shows the window; answers whether it was visible before.
    bool Reveal();
    void TearDown();

    HWND window() const { return m_window; }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}

private:
    bool m_quitWhenClosed = false;
    HWND m_window = nullptr;
    HWND m_child = nullptr;
};

} // namespace vensara::host
