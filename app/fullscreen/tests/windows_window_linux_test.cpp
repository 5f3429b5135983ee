/*
 * Exercises the Qt form of the full-screen switch against real widgets. A test builds a host
 * widget under the object name the switch looks for, toggles, lets Qt process its events and
 * compares the widget's state and geometry. The switch keeps its saved window for the whole
 * process, so a test that enters full screen also leaves it before its host widget is destroyed.
 */
#include "windows_window.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace vensara::fullscreen {
namespace {

// On Qt's offscreen platform, which sizes full-screen windows to their screen as a window manager would.
class WindowsWindowLinux : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the QApplication is built, since Qt picks its platform plugin during
        // construction.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps references to argc and argv, which must outlive it.
        static int argc = 1;
        static char name[] = "screens_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }

    static inline QApplication* application = nullptr;
};

TEST_F(WindowsWindowLinux, EntersOnTheHostWindowOnlyAndLeavesBackToItsGeometry) {
    QWidget host;
    host.setObjectName(kHostWindowClass);
    host.setGeometry(40, 50, 640, 480);
    host.show();
    QWidget other;
    other.setObjectName("some other window");
    other.setGeometry(300, 300, 200, 100);
    other.show();

    ASSERT_TRUE(WindowsWindow::toggleFullscreen());
    QApplication::processEvents();
    EXPECT_TRUE(host.isFullScreen());
    EXPECT_EQ(host.geometry(), host.screen()->geometry());
    EXPECT_EQ(other.geometry(), QRect(300, 300, 200, 100));

    // False here is the state after the call, not a failure: the window has left full screen.
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    QApplication::processEvents();
    EXPECT_FALSE(host.isFullScreen());
    EXPECT_EQ(host.geometry(), QRect(40, 50, 640, 480));
}

TEST_F(WindowsWindowLinux, LeavesBackToTheMaximisedWindow) {
    QWidget host;
    host.setObjectName(kHostWindowClass);
    host.setGeometry(40, 50, 640, 480);
    host.showMaximized();
    QApplication::processEvents();

    ASSERT_TRUE(WindowsWindow::toggleFullscreen());
    QApplication::processEvents();
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    QApplication::processEvents();
    // The window was saved as maximised, so it is maximised again after its normal geometry is put
    // back.
    EXPECT_TRUE(host.isMaximized());
    EXPECT_FALSE(host.isFullScreen());
}

TEST_F(WindowsWindowLinux, FollowsTheWindowOutOfFullScreenByTheWindowManager) {
    QWidget host;
    host.setObjectName(kHostWindowClass);
    host.setGeometry(40, 50, 640, 480);
    host.show();
    EXPECT_FALSE(WindowsWindow::isFullscreen());
    ASSERT_TRUE(WindowsWindow::toggleFullscreen());
    EXPECT_TRUE(WindowsWindow::isFullscreen());

    // The window manager takes the window out of full screen by itself.
    host.showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(WindowsWindow::isFullscreen());
    // The next switch enters full screen again rather than leaving one that is gone.
    EXPECT_TRUE(WindowsWindow::toggleFullscreen());
    EXPECT_TRUE(host.isFullScreen());
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    EXPECT_FALSE(WindowsWindow::isFullscreen());
}

TEST_F(WindowsWindowLinux, DoesNothingWithoutTheHostWindow) {
    QWidget other;
    other.setGeometry(300, 300, 200, 100);
    other.show();
    // The second call shows that the first recorded nothing: without a host both return before
    // touching a window.
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    EXPECT_FALSE(WindowsWindow::toggleFullscreen());
    EXPECT_FALSE(WindowsWindow::isFullscreen());
    EXPECT_FALSE(other.isFullScreen());
}

} // namespace
} // namespace vensara::fullscreen
