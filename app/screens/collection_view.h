// A shown collection: its songs pane and, where the content is wide enough, beside it on the left the
// collection's name, size and length.
#pragma once

#include "library_store.h"
#include "sequence.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace vensara {

class LibraryViewActions;
class SongsPane;

// "3 SONGS  ·  9:12"; one song is "1 SONGS" here too.
QString collectionSummaryText(const Setlist& setlist);

class CollectionView : public QWidget {
public:
    // From this width on, the summary shows beside a pane of kPaneWidth.
    static constexpr int kWideWidth = 760;
    static constexpr int kPaneWidth = 380;

    explicit CollectionView(LibraryViewActions& actions, QWidget* parent = nullptr);

    void rebuild(const Setlist& setlist, const std::vector<Song>& songs);

    bool isWide() const { return m_wide; }
    SongsPane* songsPane() const { return m_pane; }
    QWidget* summary() const { return m_summary; }
    QLabel* summaryName() const { return m_name; }
    QLabel* summaryCount() const { return m_count; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    SongsPane* m_pane;
    QWidget* m_summary;
    QLabel* m_name;
    QLabel* m_count;
    bool m_wide = false;
};

} // namespace vensara
