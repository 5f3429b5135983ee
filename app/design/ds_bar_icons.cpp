/*
 * Draws the bar icons as white strokes and shapes in a square of 64 units with its middle at (32,
 * 32). dsDrawBarIcon works in those coordinates and sets no scale, so a caller that wants another
 * size scales the painter first. leaveFullScreenIcon wraps one of the drawings as a QIcon for use
 * where a picture is needed.
 */
#include "ds_bar_icons.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace vensara {

namespace {

constexpr int kSide = kDsBarIconSide;

// The four corners of the square: the top left one through `a`, `bend` and `b`, the others mirrored from
// it, each drawn from its arm nearer the top left.
void corners(QPainter& painter, QPointF a, QPointF bend, QPointF b) {
    // Mirrors a point across the middle of the square: (24, 8) becomes (40, 8) on the right.
    const auto at = [](QPointF p, bool right, bool bottom) {
        return QPointF(right ? kSide - p.x() : p.x(), bottom ? kSide - p.y() : p.y());
    };
    for (const bool bottom : {false, true}) {
        for (const bool right : {false, true}) {
            // Mirroring to the right swaps which arm lies nearer the left, so the ends change
            // places: the full-screen corner runs (8, 24), (8, 8), (24, 8) on the left and (40,
            // 8), (56, 8), (56, 24) on the right.
            const QPointF first = right ? b : a;
            const QPointF last = right ? a : b;
            painter.drawPolyline(
                QPolygonF{at(first, right, bottom), at(bend, right, bottom), at(last, right, bottom)});
        }
    }
}

} // namespace

// Leaves its pen and brush on the painter; a caller that draws on must set its own or save and
// restore.
void dsDrawBarIcon(QPainter& painter, DsBarIcon icon) {
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case DsBarIcon::back:
        painter.drawLine(QPointF(12, 32), QPointF(52, 32));
        painter.drawPolyline(QPolygonF{{28, 14}, {12, 32}, {28, 50}});
        break;
    case DsBarIcon::fullscreen:
    case DsBarIcon::leaveFullscreen: {
        // Leaving, each corner's bend points at the middle: the frame shrinks back to a window.
        const bool leave = icon == DsBarIcon::leaveFullscreen;
        constexpr double kNear = 24;
        const double far = leave ? 10 : 8;
        // Leaving, the corner runs (10, 24), (24, 24), (24, 10).
        const double bend = leave ? kNear : far;
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        corners(painter, {far, kNear}, {bend, bend}, {kNear, far});
        break;
    }
    case DsBarIcon::settings: {
        painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 8; ++i) {
            const double angle = i * std::numbers::pi / 4;
            // Eight teeth, 45 degrees apart, from radius 16 to 26. The ring drawn next covers
            // radii 11.5 to 18.5, so it overlaps their inner ends and leaves no gap.
            painter.drawLine(QPointF(32 + 16 * std::cos(angle), 32 + 16 * std::sin(angle)),
                             QPointF(32 + 26 * std::cos(angle), 32 + 26 * std::sin(angle)));
        }
        painter.setPen(QPen(Qt::white, 7));
        painter.drawEllipse(QPointF(32, 32), 15, 15);
        break;
    }
    case DsBarIcon::pause:
        // Without a pen the bars keep their exact width of 11 and stand evenly about the middle, 5
        // units to each side.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(16, 12, 11, 40), 2, 2);
        painter.drawRoundedRect(QRectF(37, 12, 11, 40), 2, 2);
        break;
    }
}

QIcon leaveFullScreenIcon() {
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    dsDrawBarIcon(painter, DsBarIcon::leaveFullscreen);
    // The painter has to let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace vensara
