/*
 * Paints the page's icons as QIcons from hand-written coordinates on a square of 64 units. The
 * first overload of `pageIcon` hands `dsPaintedIcon` a callback into `draw`, which sets up a round
 * white pen and then picks the shape. `turning` relies on that pen for its arc and its number,
 * while filled triangles and arrow heads name white themselves. The second overload leaves the
 * drawing to the library.
 */
#include "page_icons.h"

#include "design_theme.h"
#include "ds_bar_icons.h"
#include "ds_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace vensara {

namespace {

// The coordinates in `draw` are written for this side, and redo mirrors across it, so changing it
// alone would displace that arrow and leave the other shapes unscaled.
constexpr int kSide = 64;

// The sign of `reach` gives the direction: positive puts the base right of the tip, so the
// triangle points left, and negative the reverse. Tip (18, 32), reach 30 and half height 18 give a
// base at x 48 from y 14 to 50.
void triangle(QPainter& painter, QPointF tip, double reach, double halfHeight) {
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip.x() + reach, tip.y() - halfHeight);
    path.lineTo(tip.x() + reach, tip.y() + halfHeight);
    path.closeSubpath();
    painter.fillPath(path, Qt::white);
}

// An open circle turning from the top with an arrow head at its start, clockwise or not, round a number.
void turning(QPainter& painter, bool clockwise, const QString& number) {
    const QRectF ring(10, 12, 44, 44);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // clockwise icon runs from 100 degrees back round to 30, which leaves a gap of 70 degrees at
    // the upper right for the head; the other is its mirror image.
    painter.drawArc(ring, clockwise ? 100 * 16 : 80 * 16, clockwise ? 290 * 16 : -290 * 16);
    const double x = clockwise ? 36 : 28;
    const double direction = clockwise ? 1 : -1;
    QPainterPath head;
    head.moveTo(x + direction * 10, 12);
    head.lineTo(x - direction * 2, 3);
    head.lineTo(x - direction * 2, 21);
    head.closeSubpath();
    painter.fillPath(head, Qt::white);
    painter.setFont(dsFont(number.size() > 1 ? 20 : 24, 800));
    painter.drawText(ring, Qt::AlignCenter, number);
}

void draw(QPainter& painter, PageIcon icon) {
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case PageIcon::undo:
    case PageIcon::redo: {
        const bool back = icon == PageIcon::undo;
        // Undo keeps each x and redo takes 64 minus it, so the arrow's tip at 14 moves to 50.
        const auto x = [back](double at) { return back ? at : kSide - at; };
        QPainterPath path;
        path.moveTo(x(14), 26);
        path.lineTo(x(40), 26);
        path.cubicTo(x(58), 26, x(58), 52, x(40), 52);
        path.lineTo(x(26), 52);
        painter.drawPath(path);
        painter.drawPolyline(QPolygonF{{x(26), 14}, {x(14), 26}, {x(26), 38}});
        break;
    }
    case PageIcon::liveMode:
        painter.drawRoundedRect(QRectF(8, 12, 48, 32), 4, 4);
        painter.drawLine(QPointF(22, 54), QPointF(42, 54));
        painter.drawLine(QPointF(32, 44), QPointF(32, 54));
        triangle(painter, QPointF(40, 28), -14, 8);
        break;
    case PageIcon::zoomOut:
        painter.drawLine(QPointF(14, 32), QPointF(50, 32));
        break;
    case PageIcon::console:
        painter.drawRoundedRect(QRectF(6, 10, 52, 44), 5, 5);
        painter.drawPolyline(QPolygonF{{16, 24}, {26, 32}, {16, 40}});
        painter.drawLine(QPointF(32, 42), QPointF(46, 42));
        break;
    case PageIcon::metronome: {
        QPainterPath body;
        body.moveTo(24, 8);
        body.lineTo(40, 8);
        body.lineTo(52, 56);
        body.lineTo(12, 56);
        body.closeSubpath();
        painter.drawPath(body);
        painter.drawLine(QPointF(18, 44), QPointF(46, 44));
        // The pendulum ends at x 50, outside the body, whose sloping side is at about x 42 at that
        // height.
        painter.drawLine(QPointF(32, 44), QPointF(50, 16));
        break;
    }
    case PageIcon::toStart:
        painter.drawLine(QPointF(14, 14), QPointF(14, 50));
        triangle(painter, QPointF(18, 32), 30, 18);
        break;
    case PageIcon::toEnd:
        painter.drawLine(QPointF(50, 14), QPointF(50, 50));
        triangle(painter, QPointF(46, 32), -30, 18);
        break;
    case PageIcon::back15:
        turning(painter, false, QStringLiteral("15"));
        break;
    case PageIcon::forward5:
        turning(painter, true, QStringLiteral("5"));
        break;
    case PageIcon::previousSong:
        // The two triangles cover x 4 to 32 and 30 to 58, overlapping by 2 so that no gap shows
        // between them.
        triangle(painter, QPointF(4, 32), 28, 18);
        triangle(painter, QPointF(30, 32), 28, 18);
        break;
    case PageIcon::nextSong:
        triangle(painter, QPointF(60, 32), -28, 18);
        triangle(painter, QPointF(34, 32), -28, 18);
        break;
    case PageIcon::chevron:
        painter.drawPolyline(QPolygonF{{14, 40}, {32, 22}, {50, 40}});
        break;
    case PageIcon::clear:
        // The lines get shorter downwards to leave the lower right corner to the cross.
        painter.drawLine(QPointF(10, 18), QPointF(40, 18));
        painter.drawLine(QPointF(10, 32), QPointF(34, 32));
        painter.drawLine(QPointF(10, 46), QPointF(26, 46));
        painter.drawLine(QPointF(38, 36), QPointF(54, 52));
        painter.drawLine(QPointF(54, 36), QPointF(38, 52));
        break;
    }
}

} // namespace

QIcon pageIcon(PageIcon icon) {
    return dsPaintedIcon(kSide, [icon](QPainter& painter) { draw(painter, icon); });
}

QIcon pageIcon(DsBarIcon icon) {
    return dsPaintedIcon(kDsBarIconSide, [icon](QPainter& painter) { dsDrawBarIcon(painter, icon); });
}

} // namespace vensara
