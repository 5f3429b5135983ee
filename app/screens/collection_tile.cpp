/*
 * Draws the square tiles of the collections grid and turns a tap or a menu choice into a call on
 * LibraryViewActions. TileBase keeps the hover flag, which both tiles read while painting.
 * CollectionTile stores just the texts that setSetlist() gives it and works out line breaks and
 * positions at each paint, so a resize only has to move the menu button. The shadow has a function
 * apart from the tiles, since it falls outside the widget that casts it.
 */
#include "collection_tile.h"

#include "design_system.h"
#include "ds_form_icons.h"
#include "elided_text.h"
#include "library_texts.h"
#include "library_view_actions.h"
#include "options_menu_button.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vensara {

namespace {

constexpr double kRadius = 8;
constexpr int kMenuInset = 10;
constexpr double kTextInset = 20;
constexpr double kCountGap = 10;

QFont nameFont() {
    return dsFont(17, 700);
}

QFont countFont() {
    return dsFont(10, 500, 0.8);
}

// A hovered tile is outlined in amber, so the one under the pointer stands out from its neighbours.
void paintOutline(QPainter& painter, const QRectF& rect, bool hovered) {
    if (!hovered) {
        return;
    }
    painter.setPen(QPen(dsWithOpacity(ds::kPrimary, 0.55), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen one pixel wide is centred on its path, so the path runs half a pixel inside the edge:
    // on a tile 200 wide it goes from 0.5 to 199.5, and the line fills the outermost pixels
    // instead of being half cut off.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, kRadius, kRadius);
}

} // namespace

void paintTileShadow(QPainter& painter, const QRect& tile) {
    // The tile's face is opaque, so the middle of its shadow would never show.
    dsPaintShadowRect(painter, tile, kRadius, dsWithOpacity(0xFF000000, 0.45), dsBlurSigma(12), QPointF(0, 5),
                      DsShadowPart::aroundCaster);
}

QString tileCountText(const Setlist& setlist) {
    return QString::number(setlist.count) +
           (setlist.count == 1 ? QStringLiteral(" SONG") : QStringLiteral(" SONGS")) +
           QStringLiteral("  ·  ") + QString::fromStdString(durationLabel(setlist.duration));
}

TileBase::TileBase(std::function<void()> onTapped, QWidget* parent)
    : TapArea(std::move(onTapped), parent) {
    setAttribute(Qt::WA_Hover);
}

void TileBase::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TileBase::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// The base is built before the members, so the tap's lambda copies id before m_id takes it by
// move. The menu's lambdas copy m_id instead, which relies on m_id being declared before m_menu.
// All three keep a bare pointer to actions, which must outlive the tile.
CollectionTile::CollectionTile(LibraryViewActions& actions, std::string id, QWidget* parent)
    : TileBase([actions = &actions, id] { actions->openCollection(id); }, parent)
    , m_id(std::move(id))
    , m_menu(
          new OptionsMenuButton(QStringLiteral("Collection options"),
                                {{QStringLiteral("Rename"),
                                  [actions = &actions, id = m_id] { actions->setlistAction(id, "rename"); }},
                                 {QStringLiteral("Delete"),
                                  [actions = &actions, id = m_id] { actions->setlistAction(id, "delete"); }}},
                                this)) {}

void CollectionTile::setSetlist(const Setlist& setlist) {
    const QString name = QString::fromStdString(setlist.name);
    const QString count = tileCountText(setlist);
    // The written texts are compared, not the setlist, so a change that does not show in them
    // costs no repaint.
    if (name == m_name && count == m_count) {
        return;
    }
    m_name = name;
    m_count = count;
    update();
}

double CollectionTile::textWidth() const {
    // A tile 290 wide leaves 250 for text. Below 40 this turns negative, which elidedLines() takes
    // as zero.
    return width() - 2 * kTextInset;
}

QStringList CollectionTile::shownNameLines() const {
    return elidedLines(m_name, nameFont(), textWidth(), 2);
}

void CollectionTile::resizeEvent(QResizeEvent* event) {
    // No layout holds the button, so each resize has to restore its distance from the right edge.
    m_menu->move(width() - kMenuInset - m_menu->width(), kMenuInset);
    QWidget::resizeEvent(event);
}

// The name's lines and the count below them stand as one block centred in the tile.
void CollectionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    dsPaintCardFace(painter, rect(), kRadius);
    paintOutline(painter, rect(), isHovered());

    const QStringList lines = shownNameLines();
    const QFontMetricsF name(nameFont());
    const QFontMetricsF count(countFont());
    // The first line takes the font's height and each further one a line spacing: with a height of
    // 20 and a spacing of 24, two lines take 44. An empty name has no lines but still counts as
    // one.
    const double nameHeight = name.height() + (std::max<qsizetype>(1, lines.size()) - 1) * name.lineSpacing();
    double top = (height() - (nameHeight + kCountGap + count.height())) / 2;
    painter.setFont(nameFont());
    painter.setPen(QColor(ds::kTitleText));
    for (const QString& line : lines) {
        painter.drawText(QRectF(kTextInset, top, textWidth(), name.height()), Qt::AlignCenter, line);
        top += name.lineSpacing();
    }
    // Each drawn line moved top by a whole spacing, but below the last one only its height counts.
    // With the figures above and a top of 67, the loop ends at 115 and this gives 121, which is 67
    // + 44 + 10.
    top += name.height() - name.lineSpacing() + kCountGap;
    painter.setFont(countFont());
    painter.setPen(QColor(ds::kSmallText));
    painter.drawText(QRectF(kTextInset, top, textWidth(), count.height()), Qt::AlignCenter,
                     count.elidedText(m_count, Qt::ElideRight, textWidth()));
}

CreateCollectionTile::CreateCollectionTile(LibraryViewActions& actions, QWidget* parent)
    : TileBase([actions = &actions] { actions->createSetlist(); }, parent) {}

void CreateCollectionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    dsPaintCardFace(painter, rect(), kRadius);
    const QRectF inner = QRectF(rect()).adjusted(8.5, 8.5, -8.5, -8.5);
    // Hovering strengthens the dashed frame here, where a collection's tile gets an outline.
    painter.setPen(QPen(dsWithOpacity(ds::kPrimary, isHovered() ? 0.7 : 0.35), 1.2, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, kRadius - 3, kRadius - 3);

    constexpr int kPlus = 30;
    const QFontMetricsF label(countFont());
    const double block = kPlus + kCountGap + label.height();
    const double top = (height() - block) / 2;
    painter.drawPixmap(
        QPointF((width() - kPlus) / 2.0, top),
        dsTintedIcon(dsIcon(DsIconShape::plus), kPlus, QColor(ds::kPrimary), devicePixelRatioF()));
    painter.setFont(dsFont(11, 700, 0.9));
    painter.setPen(QColor(ds::kPrimary));
    painter.drawText(
        QRectF(kTextInset, top + kPlus + kCountGap, width() - 2 * kTextInset, label.height() + 4),
        Qt::AlignCenter, QStringLiteral("CREATE A COLLECTION"));
}

} // namespace vensara
