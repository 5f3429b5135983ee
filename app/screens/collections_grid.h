// The collections: a heading, and a scrolling grid of square tiles, one per collection and last the tile that
// creates one.
#pragma once

#include "library_store.h"

#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

class QScrollArea;

namespace vensara {

class CollectionTile;
class CreateCollectionTile;
class LibraryViewActions;

// Square tiles at most kMaxTile wide, kGap apart both ways: as many columns as the width needs for tiles
// of at most that width, sharing it evenly.
struct TileGridGeometry {
    static constexpr int kMaxTile = 290;
    static constexpr int kGap = 20;

    int columns = 1;
    double side = 0;

    static TileGridGeometry forWidth(int width);
    QRect tileRect(int index) const;
    int height(int count) const;
};

class CollectionsGrid : public QWidget {
public:
    explicit CollectionsGrid(LibraryViewActions& actions, QWidget* parent = nullptr);

    void rebuild(const std::vector<Setlist>& setlists);

    // The collections' tiles in their order.
    const std::vector<CollectionTile*>& tiles() const { return m_tiles; }
    CreateCollectionTile* createTile() const { return m_create; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Sheet;

    void placeTiles();

    LibraryViewActions& m_actions;
    QScrollArea* m_scroll;
    Sheet* m_grid;
    CreateCollectionTile* m_create;
    std::vector<CollectionTile*> m_tiles;
    std::unordered_map<std::string, CollectionTile*> m_byId;
};

} // namespace vensara
