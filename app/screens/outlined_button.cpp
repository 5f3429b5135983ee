/*
 * Paints a pill-shaped text button and turns a left press and release into one call of its
 * callback. The mouse and hover handlers set two flags and ask for a repaint, and paintEvent reads
 * both to choose the wash. A press arms the button, and the release fires it.
 */
#include "outlined_button.h"

#include "design_theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vensara {

namespace {

constexpr int kHeight = 36;
constexpr int kPadding = 22;
constexpr QRgb kOutline = 0xFF4A5159;

} // namespace

OutlinedButton::OutlinedButton(const QString& text, std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_onPressed(std::move(onPressed)) {
    setFont(dsFont(13, 500, 0.1));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OutlinedButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The text width is rounded up so that its last pixel isn't cut: a text 40.2 wide gives 41 +
    // 44 = 85.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text))) + 2 * kPadding, kHeight};
}

void OutlinedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline sharp and inside the widget; a height of 36
    // gives a box of 35 and a radius of 17.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    const double wash = m_pressed ? 0.14 : m_hovered ? 0.08 : 0;
    painter.setPen(QPen(QColor(kOutline), 1));
    painter.setBrush(wash > 0 ? dsWithOpacity(ds::kPrimary, wash) : QColor(Qt::transparent));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(QColor(ds::kPrimary));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

void OutlinedButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
}

void OutlinedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    update();
    // Letting go outside the button cancels the press, and an empty callback is skipped.
    if (rect().contains(event->position().toPoint()) && m_onPressed) {
        // The callback may rebuild what holds this button, so it runs last.
        const auto onPressed = m_onPressed;
        onPressed();
    }
}

void OutlinedButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void OutlinedButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace vensara
