// The square tiles of the collections grid: one per collection, and the last one that creates a collection.
#pragma once

#include "library_store.h"

#include "tap_area.h"
#include <QString>
#include <QStringList>

#include <QWidget>

#include <functional>
#include <string>

class QPainter;

namespace vensara {

class LibraryViewActions;
class OptionsMenuButton;

// What a tile says under a collection's name: "1 SONG  ·  3:05", "2 SONGS  ·  6:10".
QString tileCountText(const Setlist& setlist);

// The shadow of a tile at that place, painted by what holds the tiles, under them all.
void paintTileShadow(QPainter& painter, const QRect& tile);

// A raised square that reacts to the pointer and runs its action when tapped.
class TileBase : public TapArea {
public:
    explicit TileBase(std::function<void()> onTapped, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    bool isHovered() const { return m_hovered; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

// A collection: its options at the top right, its name in the middle and its songs' count and length below.
class CollectionTile : public TileBase {
public:
    CollectionTile(LibraryViewActions& actions, std::string id, QWidget* parent = nullptr);

    void setSetlist(const Setlist& setlist);
    const std::string& id() const { return m_id; }
    QString name() const { return m_name; }
    QString countText() const { return m_count; }
    // The name as drawn at the present size: at most two lines.
    QStringList shownNameLines() const;
    OptionsMenuButton* menuButton() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textWidth() const;

    std::string m_id;
    QString m_name;
    QString m_count;
    OptionsMenuButton* m_menu;
};

// The last tile: a plus and "CREATE A COLLECTION".
class CreateCollectionTile : public TileBase {
public:
    explicit CreateCollectionTile(LibraryViewActions& actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vensara
