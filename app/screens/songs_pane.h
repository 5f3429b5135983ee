// The songs of the shown collection: a header with their number and the Import and Add buttons, the
// reorderable list (or, for none, a button that adds the first), and the hint on reordering at the bottom.
#pragma once

#include "sequence.h"

#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace vensara {

class DsButton;
class DsIconButton;
class DsPanelHeader;
class LibraryViewActions;
class SongList;

class SongsPane : public QWidget {
public:
    explicit SongsPane(LibraryViewActions& actions, QWidget* parent = nullptr);

    void rebuild(const std::vector<Song>& songs);

    DsPanelHeader* header() const { return m_header; }
    DsIconButton* importButton() const { return m_import; }
    DsIconButton* addButton() const { return m_add; }
    SongList* list() const { return m_list; }
    // Shown instead of the list while the collection has no songs.
    QWidget* emptyView() const { return m_empty; }
    DsButton* emptyAddButton() const { return m_emptyAdd; }
    QLabel* hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCount(std::size_t count);

    LibraryViewActions& m_actions;
    QVBoxLayout* m_column;
    QWidget* m_trailing;
    DsIconButton* m_import;
    DsIconButton* m_add;
    DsPanelHeader* m_header = nullptr;
    std::size_t m_count = 0;
    SongList* m_list;
    QWidget* m_empty;
    DsButton* m_emptyAdd;
    QLabel* m_hint;
};

} // namespace vensara
