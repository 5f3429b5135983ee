#include "collections_grid.h"

#include "collection_tile.h"
#include "design_system.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

constexpr int kMargin = 24;
// Room above the first row for its shadows.
constexpr int kTop = 8;

} // namespace

// What the tiles stand on: it paints their shadows under all of them, one widget for all the tiles rather
// than a shadow widget of each tile's own.
class CollectionsGrid::Sheet : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QObject* child : children()) {
            const auto* tile = qobject_cast<const QWidget*>(child);
            if (tile != nullptr && tile->isVisible() &&
                event->rect().intersects(shadowBounds(tile->geometry()))) {
                paintTileShadow(painter, tile->geometry());
            }
        }
    }

private:
    // Where a tile's shadow may fall, with room to spare: its blur reaches 25 pixels out and it drops by 5.
    static QRect shadowBounds(const QRect& tile) {
        constexpr int kReach = 40;
        return tile.adjusted(-kReach, -kReach, kReach, kReach);
    }
};

TileGridGeometry TileGridGeometry::forWidth(int width) {
    TileGridGeometry geometry;
    const int room = std::max(0, width);
    // The fewest columns whose tiles are at most kMaxTile: n of them need n * kMaxTile + (n - 1) * kGap.
    geometry.columns =
        std::max(1, static_cast<int>(std::ceil(static_cast<double>(room + kGap) / (kMaxTile + kGap))));
    geometry.side =
        std::max(0.0, static_cast<double>(room - kGap * (geometry.columns - 1)) / geometry.columns);
    return geometry;
}

QRect TileGridGeometry::tileRect(int index) const {
    const int column = index % columns;
    const int row = index / columns;
    const double left = column * (side + kGap);
    const double top = row * (side + kGap);
    // Both edges are rounded, so that neighbours keep the gap exactly.
    const int x = static_cast<int>(std::lround(left));
    const int y = static_cast<int>(std::lround(top));
    return {x, y, static_cast<int>(std::lround(left + side)) - x,
            static_cast<int>(std::lround(top + side)) - y};
}

int TileGridGeometry::height(int count) const {
    const int rows = (count + columns - 1) / columns;
    return rows > 0 ? static_cast<int>(std::lround(rows * side + (rows - 1) * kGap)) : 0;
}

CollectionsGrid::CollectionsGrid(LibraryViewActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_scroll(new QScrollArea)
    , m_grid(new Sheet)
    , m_create(new CreateCollectionTile(actions, m_grid)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kMargin, 0, 0);
    column->setSpacing(0);
    auto* headings = new QVBoxLayout;
    headings->setContentsMargins(kMargin, 0, kMargin, 0);
    headings->setSpacing(0);
    column->addLayout(headings);
    auto* heading = dsLabel(QStringLiteral("Collections"), dsFont(22, 800), ds::kTitleText);
    heading->setObjectName(QStringLiteral("collectionsHeading"));
    headings->addWidget(heading);
    headings->addSpacing(4);
    auto* subheading = dsLabel(QStringLiteral("Your songs, cues and show notes. All in one place."),
                               dsBodyFont(), ds::kSmallText);
    subheading->setObjectName(QStringLiteral("collectionsSubheading"));
    headings->addWidget(subheading);
    column->addSpacing(20 - kTop);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_grid);
    // The scroll area fills what it holds; the tiles' shadows fall on the view's own background.
    m_grid->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);
    placeTiles();
}

void CollectionsGrid::rebuild(const std::vector<Setlist>& setlists) {
    std::vector<CollectionTile*> tiles;
    tiles.reserve(setlists.size());
    std::unordered_map<std::string, CollectionTile*> byId;
    for (const Setlist& setlist : setlists) {
        // Ids are unique in the store; one given twice would show a tile twice and leave it behind later.
        if (byId.contains(setlist.id)) {
            continue;
        }
        CollectionTile* tile = nullptr;
        if (const auto found = m_byId.find(setlist.id); found != m_byId.end()) {
            tile = found->second;
            m_byId.erase(found);
        } else {
            tile = new CollectionTile(m_actions, setlist.id, m_grid);
            tile->show();
        }
        tile->setSetlist(setlist);
        byId.emplace(setlist.id, tile);
        tiles.push_back(tile);
    }
    // What is left went from the list. The rebuild may come from one of these tiles' own actions, so they
    // go once their events are done.
    for (auto& [id, tile] : m_byId) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles = std::move(tiles);
    m_byId = std::move(byId);
    placeTiles();
}

// The tiles stand inside margins of the scrolled area, so that their shadows are not cut at its edges.
void CollectionsGrid::placeTiles() {
    const int width = m_scroll->viewport()->width();
    const TileGridGeometry geometry = TileGridGeometry::forWidth(width - 2 * kMargin);
    const int count = static_cast<int>(m_tiles.size()) + 1;
    for (int i = 0; i < count; ++i) {
        QWidget* tile = i < static_cast<int>(m_tiles.size()) ? static_cast<QWidget*>(m_tiles[i]) : m_create;
        tile->setGeometry(geometry.tileRect(i).translated(kMargin, kTop));
    }
    m_grid->resize(width, kTop + geometry.height(count) + kMargin);
    // The shadows reach past the tiles, beyond what moving a tile repaints.
    m_grid->update();
}

bool CollectionsGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        placeTiles();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vensara
