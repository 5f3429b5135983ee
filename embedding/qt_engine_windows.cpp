// The view on Windows is a native child window of the host's top-level window: the host makes it one with
// SetParent, and the top-level window's close requests reach the module through the view.

#include "qt_engine.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <iostream>
#include <windows.h>

#include <shellscalingapi.h>

namespace vensara::embedding {
namespace {

class HostedView : public QWidget {
public:
    // While the host's own close request is offered to the module; any other close is the module's.
    bool hostAsks = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        HWND own = reinterpret_cast<HWND>(winId());
        HWND top = GetAncestor(own, GA_ROOT);
        if (hostAsks || top == own) {
            event->accept();
            return;
        }
        // The module closes its window: the host's window closes, and with it the view.
        event->ignore();
        PostMessageW(top, WM_CLOSE, 0, 0);
    }
};

} // namespace

std::filesystem::path projectPath(const wchar_t* path) {
    return std::filesystem::path(path ? path : L"");
}

std::unique_ptr<QWidget> makeView(int width, int height) {
    auto view = std::make_unique<HostedView>();
    view->setWindowFlag(Qt::FramelessWindowHint);
    // The host's sizes are physical pixels.
    const double ratio =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1;
    view->resize(qRound(width / ratio), qRound(height / ratio));
    // A child window from the start, so that the host's SetParent makes it a part of its window rather than
    // a pop-up owned by it.
    HWND window = reinterpret_cast<HWND>(view->winId());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    return view;
}

void* nativeWindow(QWidget& view) {
    return reinterpret_cast<void*>(view.winId());
}

// Qt takes the view for a top-level window, but maps its points to the screen through the system, so its
// pop-ups and dialogs open over the host's window where it is.
void showInHost(QWidget& view) {
    if (!view.isVisible()) {
        view.show();
    }
}

} // namespace vensara::embedding

extern "C" {

VE_EXPORT bool ve_engine_process_external_window_message(VeEngineRef engine, void*, unsigned int message,
                                                         uintptr_t, intptr_t, intptr_t* result) {
    if (message != WM_CLOSE || !engine->view) {
        return false;
    }
    auto* view = static_cast<vensara::embedding::HostedView*>(engine->view);
    QCloseEvent close;
    view->hostAsks = true;
    QCoreApplication::sendEvent(view, &close);
    view->hostAsks = false;
    if (close.isAccepted()) {
        return false;
    }
    // The module keeps the window open for now; it closes it itself once it is ready.
    *result = 0;
    return true;
}

VE_EXPORT unsigned int ve_get_dpi_for_monitor(void* monitor) {
    UINT x = 0;
    UINT y = 0;
    if (SUCCEEDED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y))) {
        return x;
    }
    // Without a DPI of its own, the monitor has the system's.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<unsigned int>(dpi);
}

VE_EXPORT void ve_resync_output_streams(void) {
    // This library's own C++ streams: writes made before the console existed failed and left them in error.
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
}

} // extern "C"
