/*
 * Paints the library's icons in white and hands them out as QIcons backed by Qt's application-wide
 * pixmap cache. Both overloads build a key from the enum's number and go through one helper, which
 * paints only on a cache miss, so an entry the cache has dropped is painted again on the next
 * request.
 */
#include "library_icons.h"

#include "ds_bar_icons.h"
#include "ds_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <functional>

namespace vensara {

namespace {

constexpr int kSide = kDsBarIconSide;

void draw(QPainter& painter, LibraryIcon icon) {
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case LibraryIcon::download:
        painter.drawLine(QPointF(32, 8), QPointF(32, 40));
        painter.drawPolyline(QPolygonF{{18, 27}, {32, 41}, {46, 27}});
        painter.drawPolyline(QPolygonF{{10, 44}, {10, 54}, {54, 54}, {54, 44}});
        break;
    case LibraryIcon::openInFull:
        painter.drawLine(QPointF(36, 28), QPointF(52, 12));
        painter.drawPolyline(QPolygonF{{36, 12}, {52, 12}, {52, 28}});
        painter.drawLine(QPointF(28, 36), QPointF(12, 52));
        painter.drawPolyline(QPolygonF{{12, 36}, {12, 52}, {28, 52}});
        break;
    case LibraryIcon::more:
        // Filled without an outline: the 6-wide pen would add 3 to each radius of 5.5 and shrink
        // the gaps between the dots from 7 to 1.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        for (const double y : {14.0, 32.0, 50.0}) {
            painter.drawEllipse(QPointF(32, y), 5.5, 5.5);
        }
        break;
    }
}

// Each row and tile of a long list has buttons with these icons, so each shape is painted once and kept.
QIcon cachedIcon(const QString& key, const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = dsPaintedIcon(kSide, paint).pixmap(QSize(kSide, kSide));
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

} // namespace

QIcon libraryIcon(LibraryIcon icon) {
    return cachedIcon(QStringLiteral("vensara-library-icon:%1").arg(static_cast<int>(icon)),
                      [icon](QPainter& painter) { draw(painter, icon); });
}

QIcon libraryIcon(DsBarIcon icon) {
    // The prefix differs from the other overload's, since equal numbers from the two enums would
    // otherwise fetch each other's picture.
    return cachedIcon(QStringLiteral("vensara-library-bar-icon:%1").arg(static_cast<int>(icon)),
                      [icon](QPainter& painter) { dsDrawBarIcon(painter, icon); });
}

} // namespace vensara
