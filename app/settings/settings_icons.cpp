/*
 * Paints each icon in white on a 64 by 64 square and returns it as a QIcon. settingsIcon() wraps
 * draw() and the wanted shape into a paint function for dsPaintedIcon(). draw() starts with a
 * round-ended pen and no fill, and shapes with solid parts change both midway without putting them
 * back, since one call draws one shape.
 */
#include "settings_icons.h"

#include "ds_form_icons.h"
#include "ds_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace vensara {

namespace {

// The square the shapes are drawn on.
constexpr int kIconSide = 64;

// The knob is centred on the given height: with x 16 and knob 40 it covers 9 to 23 across and 35
// to 45 down.
void slider(QPainter& painter, double x, double knob) {
    painter.drawLine(QPointF(x, 8), QPointF(x, 56));
    // Keeps the white fill to the knob, so the caller's empty brush is back afterwards.
    painter.save();
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(x - 7, knob - 5, 14, 10), 2, 2);
    painter.restore();
}

void draw(QPainter& painter, SettingsIcon shape) {
    // Half the pen's width lies outside each path, so a line from 8 to 56 really reaches from 5.5
    // to 58.5. Keep shapes at least 2.5 away from the edge or they are cut off.
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (shape) {
    case SettingsIcon::sliders:
        slider(painter, 16, 40);
        slider(painter, 32, 22);
        slider(painter, 48, 34);
        break;
    case SettingsIcon::palette: {
        QPainterPath board;
        board.moveTo(32, 6);
        board.cubicTo(14, 6, 6, 20, 6, 32);
        board.cubicTo(6, 48, 18, 58, 30, 58);
        board.cubicTo(38, 58, 38, 50, 34, 46);
        board.cubicTo(30, 42, 34, 36, 42, 38);
        board.cubicTo(54, 40, 58, 32, 58, 28);
        // The last curve ends at the starting point, which closes the outline.
        board.cubicTo(58, 14, 46, 6, 32, 6);
        painter.drawPath(board);
        // With the pen left on, the dots would grow from a radius of 4.5 to 7.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (const QPointF dot : {QPointF(20, 22), QPointF(34, 17), QPointF(46, 24), QPointF(18, 38)}) {
            painter.drawEllipse(dot, 4.5, 4.5);
        }
        break;
    }
    case SettingsIcon::connectors:
        // Two jack sockets with their leads going in.
        for (const double x : {20.0, 44.0}) {
            painter.drawEllipse(QPointF(x, 40), 9, 9);
            // The pen is wider than this circle, so it comes out as a solid dot of radius 4.5
            // although there is no fill. The ring around it starts at 6.5.
            painter.drawEllipse(QPointF(x, 40), 2, 2);
            painter.drawLine(QPointF(x, 8), QPointF(x, 24));
        }
        break;
    case SettingsIcon::forkingRoute: {
        painter.drawLine(QPointF(32, 58), QPointF(32, 34));
        QPainterPath fork;
        fork.moveTo(32, 34);
        fork.cubicTo(32, 24, 16, 22, 14, 10);
        // Starts a second branch at the top of the stem; without it the curve would go on from the
        // tip of the first.
        fork.moveTo(32, 34);
        fork.cubicTo(32, 24, 48, 22, 50, 10);
        painter.drawPath(fork);
        painter.drawPolyline(QPolygonF({QPointF(8, 14), QPointF(13, 8), QPointF(20, 11)}));
        painter.drawPolyline(QPolygonF({QPointF(44, 11), QPointF(51, 8), QPointF(56, 14)}));
        break;
    }
    case SettingsIcon::accessibility:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(32, 11), 6, 6);
        // The head was filled without a pen, and the limbs are only strokes, so they need the pen
        // again.
        painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(12, 24), QPointF(52, 24));
        painter.drawLine(QPointF(32, 24), QPointF(32, 40));
        painter.drawPolyline(QPolygonF({QPointF(22, 58), QPointF(32, 40), QPointF(42, 58)}));
        break;
    case SettingsIcon::slideShow:
        painter.drawRoundedRect(QRectF(8, 10, 48, 34), 3, 3);
        painter.drawLine(QPointF(32, 44), QPointF(32, 52));
        painter.drawLine(QPointF(22, 56), QPointF(42, 56));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF({QPointF(27, 19), QPointF(40, 27), QPointF(27, 35)}));
        break;
    case SettingsIcon::keyboard:
        painter.drawRoundedRect(QRectF(4, 16, 56, 34), 4, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Five keys at steps of 9.5 start at 11, 20.5, 30, 39.5 and 49. The last ends at
                // 54, inside the outline, whose inner edge is at 57.5.
                painter.drawRect(QRectF(11 + column * 9.5, 23 + row * 8, 5, 4));
            }
        }
        painter.drawRect(QRectF(18, 40, 28, 4));
        break;
    case SettingsIcon::zoomWheel:
        // The corner radius is half the width, which makes both ends full half circles.
        painter.drawRoundedRect(QRectF(16, 6, 32, 52), 16, 16);
        painter.drawLine(QPointF(32, 14), QPointF(32, 24));
        break;
    case SettingsIcon::followHead:
        painter.drawLine(QPointF(32, 6), QPointF(32, 58));
        painter.drawPolyline(QPolygonF({QPointF(16, 24), QPointF(8, 32), QPointF(16, 40)}));
        painter.drawPolyline(QPolygonF({QPointF(48, 24), QPointF(56, 32), QPointF(48, 40)}));
        break;
    case SettingsIcon::grid:
        for (const double at : {12.0, 32.0, 52.0}) {
            painter.drawLine(QPointF(at, 8), QPointF(at, 56));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The block spans 26 to 52, so its right edge sits on the third grid line.
        painter.drawRoundedRect(QRectF(26, 24, 26, 16), 3, 3);
        break;
    }
}

} // namespace

QIcon settingsIcon(SettingsIcon shape) {
    // The shape is captured by value, so the paint function does not depend on this call's
    // argument.
    return dsPaintedIcon(kIconSide, [shape](QPainter& painter) { draw(painter, shape); });
}

} // namespace vensara
