// The library as the screen shows it while no timeline page is: the top bar, the content (the failure text
// with Retry, the progress indicator, the collections or the shown collection's songs) and, while a song is
// loaded, the strip that controls it. It draws a LibraryViewState and sends every control to the actions.
#pragma once

#include "library_view_state.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vensara {

class CollectionView;
class CollectionsGrid;
class CurrentStrip;
class LibraryTopBar;
class LibraryViewActions;
class OutlinedButton;
class ProgressSpinner;
class SongsPane;

class LibraryView : public QWidget {
public:
    enum class Content { loadError, loading, collections, songs };

    explicit LibraryView(LibraryViewActions& actions, QWidget* parent = nullptr);

    void rebuild(const LibraryViewState& state);

    Content content() const { return m_content; }
    LibraryTopBar* topBar() const { return m_topBar; }
    // The room between the top bar and the strip.
    QWidget* contentArea() const;
    QWidget* errorPanel() const;
    QLabel* errorText() const { return m_errorText; }
    OutlinedButton* retryButton() const { return m_retry; }
    ProgressSpinner* spinner() const { return m_spinner; }
    CollectionsGrid* collectionsGrid() const { return m_grid; }
    // Both none until a collection was first shown.
    CollectionView* collectionView() const { return m_collection; }
    SongsPane* songsPane() const;
    // None until a song was first loaded.
    CurrentStrip* strip() const { return m_strip; }

private:
    class ContentArea;
    class ErrorPanel;

    LibraryTopBar* m_topBar;
    ContentArea* m_area;
    QLabel* m_errorText;
    OutlinedButton* m_retry;
    ErrorPanel* m_error;
    QWidget* m_loading;
    ProgressSpinner* m_spinner;
    CollectionsGrid* m_grid;
    CollectionView* m_collection = nullptr;
    CurrentStrip* m_strip = nullptr;
    LibraryViewActions& m_actions;
    QVBoxLayout* m_column;
    Content m_content = Content::loading;
};

} // namespace vensara
