/*
 * Draws the two level bars and drives their polling. The first show starts a timer; each tick lets
 * the model read the source and decay the levels, then asks for a repaint if a level changed.
 * Painting goes through a pixmap cache, which has to be invalidated before a changed level can
 * show. The widget has its fixed size only while the source reports a native engine.
 */
#include "level_meters.h"

#include "design_theme.h"
#include "ds_paint.h"

#include <QPainter>

namespace vensara {

namespace {
constexpr double kLabelColumn = 26;
constexpr double kBarHeight = 11;
constexpr double kPaddingX = 7;
constexpr double kPaddingY = 6;
} // namespace

void MeterBar::paint(QPainter& painter, const QRectF& row) const {
    QColor labelColour = colour;
    labelColour.setAlphaF(0.8f);
    painter.setFont(dsFont(9, 500));
    painter.setPen(labelColour);
    painter.drawText(QRectF(row.left(), row.top(), kLabelColumn, row.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);

    // In a row 136 wide the label takes 26 and the bar gets the other 110, centred on the row's
    // height.
    const QRectF bar(row.left() + kLabelColumn, row.center().y() - kBarHeight / 2, row.width() - kLabelColumn,
                     kBarHeight);
    painter.setPen(QPen(QColor(0xFF15181C), 1));
    painter.setBrush(QColor(0xFF090A0C));
    // The half-pixel inset puts the 1-pixel outline on whole pixels, inside the bar.
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const double filled = bar.width() * meterFraction(level);
    if (filled > 0) {
        const QRectF fill(bar.left(), bar.top(), filled, bar.height());
        // The gradient spans the filled part, not the whole bar, so its tip has the error colour
        // at any level.
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, colour);
        gradient.setColorAt(0.8, QColor(ds::kSecondary));
        gradient.setColorAt(1, QColor(ds::kError));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(fill, 2, 2);
    }
}

LevelMeters::LevelMeters(LevelMeterSource& source, MeterClock clock, QWidget* parent)
    : QWidget(parent)
    , m_source(source)
    , m_model(source, std::move(clock)) {
    // Only the interval is set here; showEvent starts the timer.
    m_timer.setInterval(kMeterPollMs);
    connect(&m_timer, &QTimer::timeout, this, &LevelMeters::tick);
    takeRoom();
}

LevelMeters::~LevelMeters() {
    // This calls into the source, which therefore must still exist here.
    m_model.stopMonitor();
}

void LevelMeters::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starting a running timer again would restart its interval, so a repeated show leaves it
    // alone.
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void LevelMeters::takeRoom() {
    if (m_source.hasNative()) {
        setFixedSize(kWidth, kHeight);
    } else {
        // The widget shrinks to nothing instead of hiding: tick returns early on a hidden widget
        // and could not bring it back once a native engine exists.
        setFixedSize(0, 0);
    }
}

void LevelMeters::tick() {
    // The timer runs on while the widget is hidden, but then no level is read and the monitor is
    // not started.
    if (!isVisible()) {
        return;
    }
    // The levels from before the poll are kept for the comparison below, since the model's tick
    // overwrites them.
    const double input = m_model.inputLevel();
    const double output = m_model.outputLevel();
    m_model.tick();
    // Asked at each poll, because the source's answer may have changed since the last one.
    takeRoom();
    // In lasting silence a level of 0 stays 0, so nothing is repainted.
    if (m_model.inputLevel() != input || m_model.outputLevel() != output) {
        m_cache.invalidate();
        update();
    }
}

void LevelMeters::paintEvent(QPaintEvent*) {
    if (!m_source.hasNative()) {
        return;
    }
    dsPaintCached(*this, m_cache, [this](QPainter& painter) { paintMeters(painter); });
}

void LevelMeters::paintMeters(QPainter& painter) const {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0xFF0F1114));
    fill.setColorAt(1, QColor(0xFF16191D));
    painter.setPen(QPen(QColor(0xFF050805), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    const QRectF inner = QRectF(rect()).adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    const MeterBar in{QStringLiteral("IN"), m_model.inputLevel(), QColor(ds::kInputMeter)};
    const MeterBar out{QStringLiteral("OUT"), m_model.outputLevel(), QColor(ds::kOutputMeter)};
    in.paint(painter, QRectF(inner.left(), inner.top(), inner.width(), kBarHeight));
    // With a height of 40, the input bar covers 6 to 17 and the output bar 23 to 34.
    out.paint(painter, QRectF(inner.left(), inner.bottom() - kBarHeight, inner.width(), kBarHeight));
}

} // namespace vensara
