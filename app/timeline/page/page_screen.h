// The timeline page's screen, rebuilt from the page state after every change: the top bar, the canvas, the
// transport bar, the console while shown and the status line, with the busy overlay and then the live
// overlay over them. It holds no song state of its own; its controls ask the page through its actions.
// The page fills its window, so the screen's own size decides its layouts.
#pragma once

#include "page_screen_actions.h"
#include "page_screen_state.h"
#include "timeline_canvas_args.h"

#include <QPointer>
#include <QWidget>

namespace vensara {

class LevelMeterSource;
class LiveOverlay;
class PageBusyOverlay;
class PageConsolePanel;
class PageStatusLine;
class PageTopBar;
class PageTransportBar;
class TimelineCanvas;

class PageScreen : public QWidget {
public:
    static constexpr int kWideWidth = 1200;
    static constexpr int kZoomWidth = 900;
    static constexpr int kTallHeight = 650;
    static constexpr int kConsoleHeight = 180;
    static constexpr int kShortConsoleHeight = 125;

    // `canvasCallbacks` holds the canvas's callbacks into the page (its values are ignored), apart from
    // `onZoom`, which the screen wires to the actions' `syncZoom`. The actions and the level source (the
    // engine controller) must outlive the screen.
    PageScreen(PageScreenActions& actions, LevelMeterSource& levels, TimelineCanvasArgs canvasCallbacks,
               QWidget* parent = nullptr);
    ~PageScreen() override;

    void rebuild(const PageScreenState& state);
    // Zooms the canvas to the percentage, clamped, and tells the page.
    void applyZoom(int percent);

    PageTopBar* topBar() const { return m_topBar; }
    TimelineCanvas* canvas() const { return m_canvas; }
    PageTransportBar* transportBar() const { return m_transportBar; }
    PageConsolePanel* consolePanel() const { return m_console; }
    PageStatusLine* statusLine() const { return m_statusLine; }
    PageBusyOverlay* busyOverlay() const { return m_busy; }
    LiveOverlay* liveOverlay() const { return m_live; }
    // The column under the overlays, which the busy overlay blurs.
    QWidget* content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void showBusy(bool busy, const std::string& text);
    void showFullscreenState();

    PageScreenActions& m_actions;
    TimelineCanvasArgs m_canvasCallbacks;
    QWidget* m_content;
    PageTopBar* m_topBar;
    TimelineCanvas* m_canvas;
    PageTransportBar* m_transportBar;
    PageConsolePanel* m_console;
    PageStatusLine* m_statusLine;
    PageBusyOverlay* m_busy;
    LiveOverlay* m_live;
    // The top-level window whose full-screen changes the screen follows.
    QPointer<QWidget> m_window;
};

} // namespace vensara
