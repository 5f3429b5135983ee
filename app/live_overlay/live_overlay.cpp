#include "live_overlay.h"

#include "ds_bar_icons.h"
#include "ds_button.h"

#include <QKeyEvent>
#include <QPainter>

namespace vensara {
namespace {

constexpr int kFrameMs = 16;
constexpr int kLeaveSize = 36;
constexpr int kLeaveIconSize = 18;
constexpr int kLeaveTop = 14;
constexpr int kLeaveRight = 18;

} // namespace

LiveOverlay::LiveOverlay(AnimationClock clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(std::move(clock))
    , m_leave(new DsIconButton(
          leaveFullScreenIcon(), [this] { leave(); },
          {.size = kLeaveSize, .iconSize = kLeaveIconSize, .tooltip = live::kLeaveTooltip}, this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_frames.setInterval(kFrameMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        update();
        if (!animating()) {
            m_frames.stop();
        }
    });
}

void LiveOverlay::rebuild(LiveOverlayInputs inputs) {
    m_inputs = std::move(inputs);
    m_given = true;
    takeScene();
}

void LiveOverlay::takeScene() {
    m_leave->move(width() - kLeaveRight - kLeaveSize, kLeaveTop);
    if (!m_given) {
        return;
    }
    m_motion.rebuild(liveScene(m_inputs, width(), height()), m_clock());
    // The page rebuilds every few milliseconds while playing; the frame timer draws at most one frame per
    // tick of its own.
    if (!m_frames.isActive()) {
        m_frames.start();
    }
}

void LiveOverlay::leave() {
    // A copy, since leaving live mode may rebuild or hide the overlay while the call runs.
    const std::function<void()> onClose = m_inputs.onClose;
    if (onClose) {
        onClose();
    }
}

void LiveOverlay::paintEvent(QPaintEvent*) {
    if (!m_given) {
        QPainter(this).fillRect(rect(), Qt::black);
        return;
    }
    const AnimationTime now = m_clock();
    QPainter painter(this);
    m_painter.paint(painter, m_motion.frameAt(now));
}

void LiveOverlay::resizeEvent(QResizeEvent*) {
    const LiveScene& shown = m_motion.scene();
    if (!isVisible() && (shown.width != width() || shown.height != height())) {
        // Nothing was seen at the old size, so the new one shows at once.
        m_motion = LiveMotion();
    }
    takeScene();
}

void LiveOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vensara
