/*
 * Builds the page's widgets once and then pushes each new page state into them through `rebuild`.
 * The bars, canvas, console and status line sit in a column inside `m_content`, while the busy and
 * live overlays are its siblings, laid over it by `layOut`. Input travels the other way, from the
 * controls through callbacks to `m_actions`. Full-screen state is not part of the page state: it
 * is read from the window at construction, on each rebuild, when the page is shown and when its
 * window changes state.
 */
#include "page_screen.h"

#include "design_theme.h"
#include "live_overlay.h"
#include "page_busy_overlay.h"
#include "page_canvas_args.h"
#include "page_console_panel.h"
#include "page_status_line.h"
#include "page_top_bar.h"
#include "page_transport_bar.h"
#include "page_zoom.h"
#include "timeline_canvas.h"
#include "windows_window.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QPainter>
#include <QVBoxLayout>

namespace vensara {

namespace {

constexpr double kLiveProgressHeight = 20;

} // namespace

// The canvas starts as null because its callbacks must be completed in the body before it is
// created from them. The bars, the console and the status line are made without a parent; adding
// them to the column's layout makes `m_content` their parent and owner.
PageScreen::PageScreen(PageScreenActions& actions, LevelMeterSource& levels,
                       TimelineCanvasArgs canvasCallbacks, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_canvasCallbacks(std::move(canvasCallbacks))
    , m_content(new QWidget(this))
    , m_topBar(new PageTopBar(actions, [this](int percent) { applyZoom(percent); }))
    , m_canvas(nullptr)
    , m_transportBar(new PageTransportBar(actions, levels))
    , m_console(
          new PageConsolePanel([this] { m_actions.clearConsole(); }, [this] { m_actions.closeConsole(); }))
    , m_statusLine(new PageStatusLine)
    , m_busy(new PageBusyOverlay(this))
    , m_live(new LiveOverlay(steadyAnimationClock(), this)) {
    // The page itself holds the keyboard until a field is chosen, and takes it back on a tap on none, so
    // that the page's keys are not taken for typing.
    setFocusPolicy(Qt::ClickFocus);
    // A zoom that starts in the canvas only has to be reported, whereas one from the top bar goes
    // through `applyZoom`, which also sets the canvas. The callback is stored in the member
    // because `rebuild` builds the canvas's arguments from it again.
    m_canvasCallbacks.onZoom = [this](int percent) { m_actions.syncZoom(percent); };
    m_canvas = new TimelineCanvas(m_canvasCallbacks);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    // The stretch of 1 gives the canvas the height that the other rows leave over.
    column->addWidget(m_canvas, 1);
    column->addWidget(m_transportBar);
    column->addWidget(m_console);
    column->addWidget(m_statusLine);
    // Hidden explicitly, since child widgets otherwise appear together with their parent.
    m_console->hide();
    m_busy->hide();
    m_live->hide();
    showFullscreenState();
    layOut();
}

PageScreen::~PageScreen() {
    // The QPointer is null if the window was destroyed first, so the filter is only removed from a
    // window that still exists.
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
}

void PageScreen::rebuild(const PageScreenState& state) {
    const PageFields& fields = state.fields;
    m_topBar->rebuild(state);
    showFullscreenState();
    m_canvas->setArguments(pageCanvasArgs(m_canvasCallbacks, state));
    m_transportBar->rebuild(state);
    m_console->setVisible(state.consoleVisible);
    // A hidden console is not given its lines; it catches up in the rebuild that shows it.
    if (state.consoleVisible) {
        m_console->showLines(fields.console.lines());
    }
    m_statusLine->rebuild(fields.console.statusText(), state.playing, state.engineReady);
    showBusy(fields.busy, fields.busyText);
    if (fields.liveMode) {
        m_live->rebuild(LiveOverlayInputs{.cues = fields.cues,
                                          .positionMs = fields.positionMs,
                                          .onClose = [this] { m_actions.setLiveMode(false); },
                                          .title = state.songName,
                                          .lengthMs = fields.lengthMs,
                                          .progressHeight = kLiveProgressHeight,
                                          .countInNumber = state.countInBeat,
                                          .jumpTarget = fields.jumpTarget});
        // While the overlay is visible, further rebuilds only refresh its contents and do not
        // raise it or take the focus again.
        if (!m_live->isVisible()) {
            m_live->show();
            m_live->raise();
            m_live->setFocus();
        }
    } else if (m_live->isVisible()) {
        // Read before hiding, because Qt moves the focus away from a widget that is being hidden.
        const bool hadFocus = m_live->hasFocus();
        m_live->hide();
        // The keyboard comes back to the page, not to the next field in line.
        if (hadFocus) {
            setFocus();
        }
    }
}

void PageScreen::applyZoom(int percent) {
    const int clamped = clampZoomPercent(percent);
    m_canvas->setZoomPercent(clamped);
    m_actions.syncZoom(clamped);
}

void PageScreen::showBusy(bool busy, const std::string& text) {
    // Set before the early return, so that a new text reaches an overlay that is already showing.
    m_busy->setText(QString::fromStdString(text));
    if (busy == m_busy->isVisible()) {
        return;
    }
    if (busy) {
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(PageBusyOverlay::kBlurRadius);
        // The widget takes ownership of the effect, and setting null later deletes it. Only
        // `m_content` is blurred, so the overlays beside it stay sharp.
        m_content->setGraphicsEffect(blur);
        m_busy->show();
        // Below the live overlay, which stays on top.
        m_busy->stackUnder(m_live);
    } else {
        m_content->setGraphicsEffect(nullptr);
        m_busy->hide();
    }
}

// The state is the window's own, which the library screen's button and the window manager change too.
void PageScreen::showFullscreenState() {
    m_topBar->showFullscreenState(fullscreen::WindowsWindow::isFullscreen());
}

// The thresholds are inclusive: a width of 1000 passes `kZoomWidth` but not `kWideWidth`, and a
// height of 650 gives a console of 180 where 649 gives 125. The overlays are in no layout, so
// without the geometry set here they would not follow the page's size.
void PageScreen::layOut() {
    const QSize size = this->size();
    m_topBar->arrange(size.width() >= kWideWidth, size.width() >= kZoomWidth);
    m_transportBar->arrange(size.width() >= PageTransportBar::kOneRowWidth);
    m_console->setFixedHeight(size.height() >= kTallHeight ? kConsoleHeight : kShortConsoleHeight);
    const QRect all = rect();
    m_content->setGeometry(all);
    m_busy->setGeometry(all);
    m_live->setGeometry(all);
}

void PageScreen::resizeEvent(QResizeEvent*) {
    layOut();
}

void PageScreen::showEvent(QShowEvent*) {
    // A field inside the page that already has the focus keeps it; otherwise the page takes the
    // focus itself.
    if (!isAncestorOf(QApplication::focusWidget()) && !hasFocus()) {
        setFocus();
    }
    // The top-level window is looked up on showing because the page can be placed in another one
    // after construction; the filter then moves from the old window to the new.
    QWidget* shownIn = window();
    if (shownIn != m_window) {
        if (m_window != nullptr) {
            m_window->removeEventFilter(this);
        }
        m_window = shownIn;
        m_window->installEventFilter(this);
    }
    showFullscreenState();
}

bool PageScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        showFullscreenState();
    }
    // The event is only observed here, so the window still receives its state change.
    return QWidget::eventFilter(watched, event);
}

void PageScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(ds::kPageBackground));
}

} // namespace vensara
