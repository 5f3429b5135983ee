#include "windows_window.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

namespace vensara::fullscreen {
namespace {

struct SavedWindow {
    QRect normalGeometry;
    bool maximised = false;
};

// The window as it was before this switch made it full screen. The window manager may take the window out of
// full screen on its own, so the window's state decides, not whether this is present.
std::optional<SavedWindow> savedWindow;

// The host names its top-level window after the window class it has on Windows.
QWidget* find() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(kHostWindowClass)) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

bool WindowsWindow::toggleFullscreen() {
    QWidget* window = find();
    if (!window) {
        return false;
    }
    if (!window->isFullScreen()) {
        const bool maximised = window->isMaximized();
        savedWindow = SavedWindow{maximised ? window->normalGeometry() : window->geometry(), maximised};
        // Without a window manager nobody else sizes the window, so it takes its screen's rectangle itself,
        // before the switch: a later change of geometry would take the window's state out of full screen.
        window->setGeometry(window->screen()->geometry());
        window->showFullScreen();
        return true;
    }
    window->showNormal();
    if (savedWindow) {
        window->setGeometry(savedWindow->normalGeometry);
        if (savedWindow->maximised) {
            window->showMaximized();
        }
    }
    savedWindow.reset();
    return false;
}

bool WindowsWindow::isFullscreen() {
    const QWidget* window = find();
    return window != nullptr && window->isFullScreen();
}

} // namespace vensara::fullscreen
