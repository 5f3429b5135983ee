#include "tap_area.h"

#include <QMouseEvent>

namespace vensara {

TapArea::TapArea(std::function<void()> onTapped, QWidget* parent)
    : QWidget(parent)
    , m_onTapped(std::move(onTapped)) {
    setCursor(Qt::PointingHandCursor);
}

void TapArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
}

void TapArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (rect().contains(event->position().toPoint())) {
        // The action may rebuild what holds this area, so it runs last, on a copy.
        const auto onTapped = m_onTapped;
        onTapped();
    }
}

} // namespace vensara
