// Small helpers for the widget tests: hovering without a real pointer, and reading and comparing pixels of a
// grab.
#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

namespace vensara {

inline void hover(QWidget& widget) {
    QEnterEvent enter(QPointF(widget.width() / 2.0, widget.height() / 2.0),
                      widget.mapToGlobal(widget.rect().center()).toPointF(),
                      widget.mapToGlobal(widget.rect().center()).toPointF());
    QApplication::sendEvent(&widget, &enter);
}

inline void unhover(QWidget& widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

// Presses or releases the left button at the widget's centre, by an event of its own rather than QTest's one
// pointer, so that several widgets can be held down at once.
inline void sendButton(QWidget& widget, QEvent::Type type) {
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline QImage grabImage(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether a shown colour is within a tolerance of the expected one in each channel.
inline bool near(QColor shown, QColor expected, int tolerance = 6) {
    return std::abs(shown.red() - expected.red()) <= tolerance &&
           std::abs(shown.green() - expected.green()) <= tolerance &&
           std::abs(shown.blue() - expected.blue()) <= tolerance;
}

// The colour at a point given in the widget's logical pixels.
inline QColor pixelAt(const QImage& image, QPointF at) {
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(at.x() * dpr), static_cast<int>(at.y() * dpr));
}

} // namespace vensara
