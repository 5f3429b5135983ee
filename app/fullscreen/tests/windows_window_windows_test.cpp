/*
 * Exercises the Win32 form of the full-screen switch on a real window, next to a window of the
 * same class that a helper process holds. The suite first moves its thread to a separate desktop;
 * each test then creates its own window, starts the helper and waits for the helper's window to
 * appear. The tests toggle, pump messages and compare frames and styles with those read
 * beforehand. A test that enters full screen also leaves it, because the switch keeps its saved
 * state for the whole process.
 */
#include "windows_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <windows.h>

// RECT lives in the global namespace, so its comparison and printing for the checks do too.
static bool operator==(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != 0;
}

// GoogleTest finds this by the namespace of its argument's type and uses it to print a RECT in a
// failed check.
static void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace vensara::fullscreen {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kClassName[] = L"QUORVEL_RUNNER_WIN32_WINDOW";
constexpr LONG_PTR kFrameBits = 0x00CF0000;

void pump() {
    MSG message;
    // PeekMessageW returns at once when the queue is empty, so this drains what is pending and
    // does not wait as GetMessageW would.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

RECT frameOf(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame;
}

constexpr wchar_t kDesktopName[] = L"vensara-fullscreen-tests";

// The test's windows live on a desktop of their own, which Wine shows as a virtual desktop of a fixed size:
// there maximising and moving behave as on Windows, whatever window manager the display has or lacks.
HDESK enterTestDesktop() {
    const wchar_t size[] = L"1920x1080";
    // Written before the desktop is created, so that Wine finds the size under the desktop's name;
    // sizeof counts the terminating null, which a REG_SZ value includes.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\Explorer\\Desktops", kDesktopName, REG_SZ, size,
                    sizeof size);
    HDESK desktop = CreateDesktopW(kDesktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    if (desktop) {
        // Moves only the calling thread, and fails once that thread owns a window, hence the call
        // from SetUpTestSuite before SetUp creates one.
        SetThreadDesktop(desktop);
    }
    return desktop;
}

// This process's window of the host's class, and a window of the same class in another process that lies in
// front of it in the window order.
class WindowsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { desktop = enterTestDesktop(); }

    void SetUp() override {
        ASSERT_NE(desktop, nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, kClassName, L"own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 800,
                                   600, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        pump();

        wchar_t file[MAX_PATH];
        GetModuleFileNameW(nullptr, file, MAX_PATH);
        std::wstring owner(file);
        // Replaces the file name in the test's own path, so the helper program must lie in the
        // same directory as the test.
        owner = owner.substr(0, owner.find_last_of(L"\\/")) + L"\\fullscreen_window_owner.exe";
        std::wstring desktopName = kDesktopName;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // lpDesktop takes a writable string, hence the copy; it puts the helper's window on the
        // test desktop, where this thread's FindWindowExW searches.
        startup.lpDesktop = desktopName.data();
        ASSERT_TRUE(CreateProcessW(owner.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &m_owner));
        // CreateProcessW returns before the helper has made its window, so the window is looked
        // for every 20 ms, for about 20 seconds at most.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!m_other && std::chrono::steady_clock::now() < deadline) {
            for (HWND w = FindWindowExW(nullptr, nullptr, kClassName, nullptr); w;
                 w = FindWindowExW(nullptr, w, kClassName, nullptr)) {
                DWORD process = 0;
                GetWindowThreadProcessId(w, &process);
                if (process == m_owner.dwProcessId) {
                    m_other = w;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_NE(m_other, nullptr);
    }

    // Runs after a failed SetUp too, so the process and the window are checked before they are
    // released.
    void TearDown() override {
        if (m_owner.hProcess) {
            TerminateProcess(m_owner.hProcess, 0);
            // TerminateProcess may return before the process is gone; the wait keeps its window
            // from lingering into the next test.
            WaitForSingleObject(m_owner.hProcess, 5000);
            CloseHandle(m_owner.hThread);
            CloseHandle(m_owner.hProcess);
        }
        if (m_window) {
            DestroyWindow(m_window);
        }
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    }

    RECT monitorRect() const {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &info);
        return info.rcMonitor;
    }

    static inline HDESK desktop = nullptr;
    HWND m_window = nullptr;
    HWND m_other = nullptr;
    PROCESS_INFORMATION m_owner{};
};

TEST_F(WindowsWindowTest, EntersOnItsOwnWindowPastAnotherProcessesWindowAndLeavesBack) {
    const RECT frame = frameOf(m_window);
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
    const RECT otherFrame = frameOf(m_other);
    const LONG_PTR otherStyle = GetWindowLongPtrW(m_other, GWL_STYLE);
    // Gives the test its force: a switch that took the first window of the class would pick this
    // one and fail the checks below.
    ASSERT_EQ(FindWindowExW(nullptr, nullptr, kClassName, nullptr), m_other)
        << "the other window comes first";

    ASSERT_TRUE(WindowsWindow::toggleFullscreen());
    pump();
    EXPECT_EQ(frameOf(m_window), monitorRect());
    EXPECT_EQ(GetWindowLongPtrW(m_window, GWL_STYLE), style & ~kFrameBits);
    EXPECT_EQ(frameOf(m_other), otherFrame);
    EXPECT_EQ(GetWindowLongPtrW(m_other, GWL_STYLE), otherStyle);

    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    pump();
    EXPECT_EQ(frameOf(m_window), frame);
    EXPECT_EQ(GetWindowLongPtrW(m_window, GWL_STYLE), style);
}

TEST_F(WindowsWindowTest, LeavesBackToTheMaximisedWindow) {
    ShowWindow(m_window, SW_MAXIMIZE);
    pump();
    ASSERT_TRUE(IsZoomed(m_window));
    const RECT maximised = frameOf(m_window);
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);

    ASSERT_TRUE(WindowsWindow::toggleFullscreen());
    pump();
    EXPECT_EQ(frameOf(m_window), monitorRect());

    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    pump();
    EXPECT_TRUE(IsZoomed(m_window));
    EXPECT_EQ(frameOf(m_window), maximised);
    // The style read while maximised includes WS_MAXIMIZE, which leaving strips first and the
    // placement has to bring back.
    EXPECT_EQ(GetWindowLongPtrW(m_window, GWL_STYLE), style);

    // Restoring the window afterwards brings back its earlier normal frame.
    ShowWindow(m_window, SW_RESTORE);
    pump();
    // The window was created at 100, 100 with size 800 by 600, so its right edge is 900 and its
    // bottom 700.
    EXPECT_EQ(frameOf(m_window), (RECT{100, 100, 900, 700}));
}

TEST_F(WindowsWindowTest, DoesNothingWithoutAWindowOfItsOwn) {
    DestroyWindow(m_window);
    m_window = nullptr;
    const RECT otherFrame = frameOf(m_other);
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    EXPECT_EQ(frameOf(m_other), otherFrame);
}

} // namespace
} // namespace vensara::fullscreen
