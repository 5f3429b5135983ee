/*
 * Draws white pictograms on a transparent square pixmap and hands them out as a QIcon. A requested
 * shape becomes a callback; dsDrawnIcon prepares the pixmap and an antialiased painter, runs the
 * callback once and wraps the result. Each drawing starts with a fresh painter, so the shape code
 * may change pen and brush without restoring them.
 */
#include "ds_form_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vensara {

namespace {

// The shapes use fixed coordinates in this square, so another side needs them scaled too.
constexpr int kSide = 64;

void speaker(QPainter& painter) {
    QPainterPath body;
    body.moveTo(10, 24);
    body.lineTo(22, 24);
    body.lineTo(36, 12);
    body.lineTo(36, 52);
    body.lineTo(22, 40);
    body.lineTo(10, 40);
    body.closeSubpath();
    painter.fillPath(body, Qt::white);
}

void draw(QPainter& painter, DsIconShape shape) {
    // Round caps add half the pen's width at each end: a plus stroke from 14 to 50 covers 11 to
    // 53.
    const QPen line(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    switch (shape) {
    case DsIconShape::plus:
        painter.drawLine(QPointF(32, 14), QPointF(32, 50));
        painter.drawLine(QPointF(14, 32), QPointF(50, 32));
        break;
    case DsIconShape::cable: {
        // A plug with its lead.
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(26, 10, 20, 18), 3, 3);
        // With the brush left on, the open curve of the lead would be filled as if closed.
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(31, 4), QPointF(31, 10));
        painter.drawLine(QPointF(41, 4), QPointF(41, 10));
        QPainterPath lead;
        lead.moveTo(36, 28);
        lead.cubicTo(36, 44, 16, 38, 18, 58);
        painter.drawPath(lead);
        break;
    }
    case DsIconShape::speaker:
        speaker(painter);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: 100 degrees
        // from -50 bulge to the right, evenly above and below.
        painter.drawArc(QRectF(30, 20, 16, 24), -50 * 16, 100 * 16);
        painter.drawArc(QRectF(28, 10, 28, 44), -50 * 16, 100 * 16);
        break;
    case DsIconShape::speakerOff:
        speaker(painter);
        painter.drawLine(QPointF(42, 24), QPointF(56, 40));
        painter.drawLine(QPointF(56, 24), QPointF(42, 40));
        break;
    case DsIconShape::microphone:
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(24, 6, 16, 30), 8, 8);
        painter.setBrush(Qt::NoBrush);
        // The lower half of the ellipse; its lowest point, 16 + 30 = 46, is where the stand
        // begins.
        painter.drawArc(QRectF(16, 16, 32, 30), 180 * 16, 180 * 16);
        painter.drawLine(QPointF(32, 46), QPointF(32, 56));
        painter.drawLine(QPointF(22, 56), QPointF(42, 56));
        break;
    case DsIconShape::stop:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(16, 16, 32, 32), 4, 4);
        break;
    case DsIconShape::play: {
        QPainterPath triangle;
        triangle.moveTo(20, 12);
        triangle.lineTo(52, 32);
        triangle.lineTo(20, 52);
        triangle.closeSubpath();
        painter.fillPath(triangle, Qt::white);
        break;
    }
    case DsIconShape::recordDot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(14, 14, 36, 36));
        break;
    case DsIconShape::levels:
        // Bars 10 apart under a pen 7 wide leave gaps of 3.
        painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(12, 30), QPointF(12, 36));
        painter.drawLine(QPointF(22, 20), QPointF(22, 46));
        painter.drawLine(QPointF(32, 10), QPointF(32, 54));
        painter.drawLine(QPointF(42, 22), QPointF(42, 42));
        painter.drawLine(QPointF(52, 28), QPointF(52, 38));
        break;
    }
}

} // namespace

QIcon dsIcon(DsIconShape shape) {
    return dsDrawnIcon([shape](QPainter& painter) { draw(painter, shape); });
}

QIcon dsDrawnIcon(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace vensara
