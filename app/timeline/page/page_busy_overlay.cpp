/*
 * Dims the page and shows a turning arc above a line of busy text, both centred between two equal
 * stretches. The arc's animation runs only between its show and hide events, so a hidden overlay
 * causes no repaints.
 */
#include "page_busy_overlay.h"

#include "design_system.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vensara {

namespace {

constexpr int kIndicatorSize = 36;
constexpr int kTurnMs = 1200;

} // namespace

// An arc turning round, for as long as it is shown.
class PageBusyOverlay::Indicator : public QWidget {
public:
    Indicator() {
        setFixedSize(kIndicatorSize, kIndicatorSize);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(kTurnMs);
        // Loops until stopped; 360 degrees looks the same as 0, so the wrap shows no jump.
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent*) override { m_turn.start(); }
    void hideEvent(QHideEvent*) override { m_turn.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 4-pixel pen reaches 2 pixels beyond the ring, so an inset of 3 keeps the stroke
        // inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        painter.setPen(QPen(dsWithOpacity(ds::kPrimary, 0.2), 4));
        painter.drawEllipse(ring);
        painter.setPen(QPen(QColor(ds::kPrimary), 4, Qt::SolidLine, Qt::RoundCap));
        const double angle =
            m_turn.state() == QAbstractAnimation::Running ? m_turn.currentValue().toDouble() : 0;
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise when positive. The
        // negated start therefore turns clockwise: an angle of 90 gives -1440. The arc spans 100
        // degrees.
        painter.drawArc(ring, static_cast<int>(-angle * 16), 100 * 16);
    }

private:
    QVariantAnimation m_turn;
};

PageBusyOverlay::PageBusyOverlay(QWidget* parent)
    : QWidget(parent)
    , m_indicator(new Indicator)
    , m_text(dsLabel(QString(), dsBodyFont(), ds::kTitleText)) {
    m_text->setObjectName(QStringLiteral("busyText"));
    m_text->setAlignment(Qt::AlignHCenter);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    // Adding to the layout makes the overlay the parent, which then owns the widget.
    column->addWidget(m_indicator, 0, Qt::AlignHCenter);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void PageBusyOverlay::setText(const QString& text) {
    if (text != m_text->text()) {
        m_text->setText(text);
    }
}

QWidget* PageBusyOverlay::indicator() const {
    return m_indicator;
}

QString PageBusyOverlay::text() const {
    return m_text->text();
}

void PageBusyOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kDim));
}

} // namespace vensara
