/*
 * Draws a faint full ring with a brighter arc over it and moves the arc one step at each timer
 * tick. The timer runs between the show and hide events, so a hidden spinner costs no repaints.
 */
#include "progress_spinner.h"

#include "design_theme.h"

#include <QPainter>

namespace vensara {

namespace {

constexpr double kStroke = 4;
// Degrees per frame; one turn takes about 1.2 s.
constexpr int kStep = 10;
// The turning arc's length in degrees.
constexpr int kArc = 100;

} // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frames.setInterval(kFrameMs);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % (360 / kStep);
        update();
    });
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(kStroke, kStroke, -kStroke, -kStroke);
    painter.setPen(QPen(dsWithOpacity(ds::kPrimary, 0.16), kStroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(ds::kPrimary), kStroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so 90 is the
    // top and the minus signs make it turn clockwise; frame 9 starts at 0 degrees.
    painter.drawArc(ring, (90 - m_frame * kStep) * 16, -kArc * 16);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    m_frames.start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    m_frames.stop();
    QWidget::hideEvent(event);
}

} // namespace vensara
