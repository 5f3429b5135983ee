#include "windows_window.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

namespace vensara::screens {
namespace {

struct SavedWindow {
    QRect normalGeometry;
    bool maximised = false;
};

// The window as it was before full screen: present exactly while the window is in full screen.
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
    if (!savedWindow) {
        const bool maximised = window->isMaximized();
        savedWindow = SavedWindow{maximised ? window->normalGeometry() : window->geometry(), maximised};
        window->showFullScreen();
        // Without a window manager nobody else sizes the window, so it takes its screen's rectangle itself.
        window->setGeometry(window->screen()->geometry());
        return true;
    }
    window->showNormal();
    window->setGeometry(savedWindow->normalGeometry);
    if (savedWindow->maximised) {
        window->showMaximized();
    }
    savedWindow.reset();
    return false;
}

} // namespace vensara::screens
