#pragma once

#include "library_store.h"
#include "loaded_page.h"
#include "sequence.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// A transient message at the bottom of the window.
struct LibraryNotice {
    std::string text;
    // None: the toolkit's default time.
    std::optional<std::chrono::milliseconds> shownFor;

    bool operator==(const LibraryNotice&) const = default;
};

// What the library screen's state calls back in its screen.
struct LibraryScreenHooks {
    // The state changed: build the screen again.
    std::function<void()> changed;
    std::function<void(const LibraryNotice&)> notice;
    // The page of the loaded song, none while its state does not exist.
    std::function<LoadedPage*()> page;
};

// The values the screen hands the loaded song's page at every build.
struct LoadedPageValues {
    bool visible = false;
    bool hasPrevious = false;
    bool hasNext = false;
    std::string backLabel;

    bool operator==(const LoadedPageValues&) const = default;
};

// The library screen without its widgets: the store and its listing, the shown collection, the loaded song
// whose page lives beside the library, and the rules for opening and leaving songs. UI thread only.
class LibraryScreenState {
public:
    static constexpr std::chrono::seconds kRefusalTime{4};
    // Opens the store; called on a worker thread, as moving house may copy a whole earlier folder first.
    using StoreOpener = std::function<LibraryStore()>;
    // Runs the work on a worker thread and resumes on the UI thread; the work's exception reaches the caller.
    using OffUiThread = std::function<QCoro::Task<void>(std::function<void()> work)>;

    LibraryScreenState(StoreOpener openStore, OffUiThread offUiThread, LibraryScreenHooks hooks);
    LibraryScreenState(const LibraryScreenState&) = delete;
    LibraryScreenState& operator=(const LibraryScreenState&) = delete;

    // Starts opening the store and listing it, without waiting; a failure shows instead of the lists until
    // Retry. Until then the screen shows that it is loading; a call while the store opens does nothing.
    void initialize();
    // The store is being opened.
    bool opening() const { return m_opening; }
    void retry();
    // Lists the collections and the shown collection's songs again; a failure is reported.
    void refresh();

    // None until the store is open.
    LibraryStore* library() { return m_library ? &*m_library : nullptr; }
    const std::optional<std::string>& loadError() const { return m_loadError; }
    const std::vector<Setlist>& setlists() const { return m_setlists; }
    // The shown collection's songs, without their cues.
    const std::vector<Song>& songs() const { return m_songs; }
    // The shown collection; none shows the collections.
    const Setlist* selected() const;
    const std::optional<std::string>& selectedId() const { return m_selectedId; }
    void openCollection(std::string setlistId);
    void showCollections();

    // The loaded song as it was read when it was opened.
    const std::optional<Song>& current() const { return m_current; }
    bool editorOpen() const { return m_editorOpen; }
    // The name of the collection the loaded song was opened from, or "Collection".
    const std::string& backLabel() const { return m_backLabel; }
    // Changes whenever a song is opened: the previous song's page goes and a new one is made.
    std::uint64_t pageKey() const { return m_pageKey; }
    // The listed song with its cues, as the store holds it now; a state error naming the song when it is
    // no longer there or the store is not open, and what the store throws otherwise.
    Song storedSong(const Song& listed);
    // Reads the loaded song's collection afresh; throws what the store throws.
    LoadedPageValues loadedPageValues();
    // The page plays, records, or starts or stops a take.
    bool activeBusy() const;

    // Shows the song's page, or refuses with a notice while the loaded page cannot be left. The loaded page
    // is stored before it goes; when that fails it stays.
    void openSong(const Song& song);
    // Opens the song `delta` places away in the loaded song's collection: a running take is finished and the
    // page paused first.
    QCoro::Task<> navigateSong(int delta);
    // The page's Back: the library shows and the page stays loaded.
    void closeEditor();
    void showPage();
    // Before a rename or deletion of the item: whether it may go on. When the item is the loaded song or its
    // collection, the loaded song is dropped, or, while its page is busy, the action is refused.
    bool releaseLoadedSong(std::string_view itemId);

    // "Could not save your changes: " and the error's text form.
    void report(const std::exception& error);
    // The failed step's own prefix and the error's text form.
    void report(std::string_view prefix, const std::exception& error);
    void say(std::string text, std::optional<std::chrono::milliseconds> shownFor = std::nullopt);

private:
    using Alive = std::weak_ptr<LibraryScreenState*>;

    QCoro::Task<> openStore();
    void list();
    // The loaded song's collection as the store holds it now, and the loaded song's place in it (-1: none).
    std::vector<Song> activeSongs();
    static int indexOf(const std::vector<Song>& songs, const Song& song);
    LoadedPage* page() const;
    void changed();
    const Setlist* listed(std::string_view setlistId) const;
    // While the loaded page still waits for its engine: says so and gives true.
    bool refusedWhileLoading();

    StoreOpener m_openStore;
    OffUiThread m_offUiThread;
    LibraryScreenHooks m_hooks;
    bool m_opening = false;
    std::optional<LibraryStore> m_library;
    std::optional<std::string> m_loadError;
    std::vector<Setlist> m_setlists;
    std::vector<Song> m_songs;
    std::optional<std::string> m_selectedId;
    std::optional<Song> m_current;
    std::string m_backLabel;
    bool m_editorOpen = false;
    std::uint64_t m_pageKey = 0;
    std::shared_ptr<LibraryScreenState*> m_self = std::make_shared<LibraryScreenState*>(this);
};

} // namespace vensara
