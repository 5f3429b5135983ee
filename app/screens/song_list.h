// The songs of the shown collection as a scrolling list of rows, reordered by dragging a row's number: the
// row follows the pointer, the others make room, and the drop asks the screen for the move.
#pragma once

#include "sequence.h"
#include "song_row.h"

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <unordered_map>
#include <vector>

class QScrollArea;

namespace vensara {

class LibraryViewActions;

class SongList : public QWidget {
public:
    // Within this distance of the list's top or bottom edge, a drag scrolls the list.
    static constexpr int kScrollEdge = 32;

    explicit SongList(LibraryViewActions& actions, QWidget* parent = nullptr);

    void rebuild(const std::vector<Song>& songs);

    // The rows in the list's order.
    const std::vector<SongRow*>& rows() const { return m_rows; }
    bool isDragging() const { return m_dragging; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressed(SongRow& row, QPointF global);
    void moved(QPointF global);
    void released(QPointF global);
    void endDrag();
    // The dragged row's top within the rows, following the pointer and kept inside the list.
    double draggedTop() const;
    int dropIndex() const;
    void placeRows();
    void scrollWhileDragging();

    LibraryViewActions& m_actions;
    SongRowHandle m_handle;
    QScrollArea* m_scroll;
    QWidget* m_host;
    std::vector<SongRow*> m_rows;
    std::unordered_map<std::string, SongRow*> m_byId;

    // The row whose number is held, and whether the pointer has moved far enough to drag it.
    QPointer<SongRow> m_held;
    bool m_dragging = false;
    int m_from = -1;
    QPointF m_pressedAt;
    QPointF m_pointer;
    // The pointer's height above the held row's top when it pressed.
    double m_grab = 0;
    QTimer m_scrollTimer;
};

} // namespace vensara
