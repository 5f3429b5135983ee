#include "library_icons.h"

#include "ds_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>
#include <numbers>

namespace vensara {

namespace {

constexpr int kSide = 64;

// Three corners of a square with their bend at `bend`, the arms reaching `a` and `b`.
void corner(QPainter& painter, QPointF a, QPointF bend, QPointF b) {
    painter.drawPolyline(QPolygonF{a, bend, b});
}

void draw(QPainter& painter, LibraryIcon icon) {
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case LibraryIcon::back:
        painter.drawLine(QPointF(12, 32), QPointF(52, 32));
        painter.drawPolyline(QPolygonF{{28, 14}, {12, 32}, {28, 50}});
        break;
    case LibraryIcon::fullscreen: {
        constexpr double kNear = 24;
        constexpr double kFar = 8;
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        corner(painter, {kFar, kNear}, {kFar, kFar}, {kNear, kFar});
        corner(painter, {kSide - kNear, kFar}, {kSide - kFar, kFar}, {kSide - kFar, kNear});
        corner(painter, {kFar, kSide - kNear}, {kFar, kSide - kFar}, {kNear, kSide - kFar});
        corner(painter, {kSide - kNear, kSide - kFar}, {kSide - kFar, kSide - kFar},
               {kSide - kFar, kSide - kNear});
        break;
    }
    case LibraryIcon::leaveFullscreen: {
        constexpr double kNear = 24;
        constexpr double kFar = 10;
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        corner(painter, {kFar, kNear}, {kNear, kNear}, {kNear, kFar});
        corner(painter, {kSide - kNear, kFar}, {kSide - kNear, kNear}, {kSide - kFar, kNear});
        corner(painter, {kFar, kSide - kNear}, {kNear, kSide - kNear}, {kNear, kSide - kFar});
        corner(painter, {kSide - kNear, kSide - kFar}, {kSide - kNear, kSide - kNear},
               {kSide - kFar, kSide - kNear});
        break;
    }
    case LibraryIcon::settings: {
        painter.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 8; ++i) {
            const double angle = i * std::numbers::pi / 4;
            painter.drawLine(QPointF(32 + 16 * std::cos(angle), 32 + 16 * std::sin(angle)),
                             QPointF(32 + 26 * std::cos(angle), 32 + 26 * std::sin(angle)));
        }
        painter.setPen(QPen(Qt::white, 7));
        painter.drawEllipse(QPointF(32, 32), 15, 15);
        break;
    }
    case LibraryIcon::download:
        painter.drawLine(QPointF(32, 8), QPointF(32, 40));
        painter.drawPolyline(QPolygonF{{18, 27}, {32, 41}, {46, 27}});
        painter.drawPolyline(QPolygonF{{10, 44}, {10, 54}, {54, 54}, {54, 44}});
        break;
    case LibraryIcon::pause:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(16, 12, 11, 40), 2, 2);
        painter.drawRoundedRect(QRectF(37, 12, 11, 40), 2, 2);
        break;
    case LibraryIcon::openInFull:
        painter.drawLine(QPointF(36, 28), QPointF(52, 12));
        painter.drawPolyline(QPolygonF{{36, 12}, {52, 12}, {52, 28}});
        painter.drawLine(QPointF(28, 36), QPointF(12, 52));
        painter.drawPolyline(QPolygonF{{12, 36}, {12, 52}, {28, 52}});
        break;
    case LibraryIcon::more:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (const double y : {14.0, 32.0, 50.0}) {
            painter.drawEllipse(QPointF(32, y), 5.5, 5.5);
        }
        break;
    }
}

} // namespace

// Each row and tile of a long list has buttons with these icons, so each shape is painted once and kept.
QIcon libraryIcon(LibraryIcon icon) {
    const QString key = QStringLiteral("vensara-library-icon:%1").arg(static_cast<int>(icon));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = dsPaintedIcon(kSide, [icon](QPainter& painter) {
                     draw(painter, icon);
                 }).pixmap(QSize(kSide, kSide));
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

} // namespace vensara
