/*
 * Holds the library's listing and the loaded song, and decides when one song may give way to
 * another. The store is opened through an injected off-thread runner, then listed into cached
 * collections and songs that later refreshes replace. Opening a song saves the loaded page, reads
 * the song from the store and bumps the page key; stepping to a neighbour first ends a take and
 * pauses, then goes the same way. Results leave through the hooks, which may be unset. Coroutines
 * hold a weak pointer to the object and test it after each wait before touching a member.
 */
#include "library_screen_state.h"

#include "errors.h"
#include "library_texts.h"

#include <algorithm>

namespace vensara {

namespace {

constexpr const char* kStopFirst = "Pause or stop the current song before opening another.";
constexpr std::string_view kOpenFailed = "Could not open this song: ";

// A plain function, so that the work's captures live in the function object alone.
std::function<void()> openWork(LibraryScreenState::StoreOpener opener,
                               std::shared_ptr<std::optional<LibraryStore>> opened) {
    // The result lands in the shared optional instead of a return value, because the runner takes
    // work that returns nothing.
    return [opener = std::move(opener), opened = std::move(opened)] { opened->emplace(opener()); };
}

} // namespace

LibraryScreenState::LibraryScreenState(StoreOpener openStore, OffUiThread offUiThread,
                                       LibraryScreenHooks hooks)
    : m_openStore(std::move(openStore))
    , m_offUiThread(std::move(offUiThread))
    , m_hooks(std::move(hooks)) {}

void LibraryScreenState::initialize() {
    // Guards against a second opening while one is under way; the flag drops again on success and
    // on failure, so a retry gets through.
    if (m_opening) {
        return;
    }
    // The task runs on by itself once dropped.
    [[maybe_unused]] QCoro::Task<> opening = openStore();
}

QCoro::Task<> LibraryScreenState::openStore() {
    m_opening = true;
    // A weak pointer copied into the coroutine frame: it expires with the object, and testing it
    // needs no member access.
    const Alive alive = m_self;
    // Held here, so that a screen gone meanwhile closes the store that opened too late.
    const auto opened = std::make_shared<std::optional<LibraryStore>>();
    // The text is kept in a local because the object may already be gone when the exception
    // arrives; members are written after the check below.
    std::optional<std::string> failure;
    try {
        QCoro::Task<> opening = m_offUiThread(openWork(m_openStore, opened));
        co_await opening;
        if (alive.expired()) {
            co_return;
        }
        m_library = std::move(*opened);
        // Listing runs inside the same try, so a store that opens but cannot be listed counts as a
        // failed opening.
        list();
    } catch (const std::exception& error) {
        failure = "Could not open the local library. " + textFormOf(error);
    }
    if (alive.expired()) {
        co_return;
    }
    m_opening = false;
    if (failure) {
        // Drops a store that was already taken over when listing failed, so that a load error
        // never stands beside an open library.
        m_library.reset();
        m_loadError = std::move(failure);
    }
    changed();
}

void LibraryScreenState::retry() {
    m_loadError.reset();
    initialize();
}

void LibraryScreenState::refresh() {
    try {
        list();
    } catch (const std::exception& error) {
        report(error);
    }
    changed();
}

void LibraryScreenState::list() {
    if (!m_library) {
        return; // still opening, or failed: nothing to list
    }
    // Replaces the vector, so pointers handed out earlier by selected() or listed() must not be
    // kept across a refresh.
    m_setlists = m_library->setlists();
    m_songs = m_selectedId ? m_library->songs(*m_selectedId) : std::vector<Song>{};
}

const Setlist* LibraryScreenState::selected() const {
    // Also null when an id is selected but the last listing does not contain it.
    return m_selectedId ? listed(*m_selectedId) : nullptr;
}

const Setlist* LibraryScreenState::listed(std::string_view setlistId) const {
    const auto found = std::find_if(m_setlists.begin(), m_setlists.end(),
                                    [&](const Setlist& setlist) { return setlist.id == setlistId; });
    return found == m_setlists.end() ? nullptr : &*found;
}

void LibraryScreenState::openCollection(std::string setlistId) {
    m_selectedId = std::move(setlistId);
    refresh();
}

void LibraryScreenState::showCollections() {
    m_selectedId.reset();
    changed();
}

LoadedPageValues LibraryScreenState::loadedPageValues() {
    LoadedPageValues values{.visible = m_editorOpen, .backLabel = m_backLabel};
    if (m_current) {
        // The neighbours come from the loaded song's own collection, read from the store, and not
        // from the cached songs of the collection on show.
        const std::vector<Song> list = activeSongs();
        const int index = indexOf(list, *m_current);
        values.hasPrevious = index > 0;
        // The size is cast before the subtraction, so an empty list gives -1 and not a huge
        // unsigned number. With three songs, index 0 has just a next, index 1 has both and index 2
        // just a previous; index -1 has neither.
        values.hasNext = index >= 0 && index < static_cast<int>(list.size()) - 1;
    }
    return values;
}

bool LibraryScreenState::activeBusy() const {
    const LoadedPage* loaded = page();
    return loaded != nullptr && (loaded->playing() || loaded->recording() || loaded->recordBusy());
}

void LibraryScreenState::openSong(const Song& song) {
    try {
        // Asking for the song that is already loaded just brings its page forward: no save, no new
        // page key, and no refusal while it plays.
        if (m_current && m_current->id == song.id) {
            showPage();
            return;
        }
        if (refusedWhileLoading()) {
            return;
        }
        if (activeBusy()) {
            say(kStopFirst, kRefusalTime);
            return;
        }
        // Saving comes before the store is read and before the current song is replaced, so a
        // failed save leaves the loaded song and its page key as they were.
        if (LoadedPage* loaded = page()) {
            try {
                loaded->persist();
            } catch (const std::exception& error) {
                say("Could not save this song: " + textFormOf(error));
                return;
            }
        }
        // Reading can throw, so it is done into a local: the old song stays loaded if the new one
        // cannot be read.
        Song opened = storedSong(song);
        // The collection the song belongs to: Next and Previous move within it while another one shows.
        const Setlist* own = listed(opened.setlistId);
        m_backLabel = selected() != nullptr && own != nullptr ? own->name : "Collection";
        m_current = std::move(opened);
        // Raised together with the new song and before changed(), so the rebuild sees both at
        // once.
        ++m_pageKey;
        m_editorOpen = true;
        changed();
    } catch (const std::exception& error) {
        report(kOpenFailed, error);
    }
}

QCoro::Task<> LibraryScreenState::navigateSong(int delta) {
    const Alive alive = m_self;
    try {
        if (!m_current) {
            co_return;
        }
        // The list is a copy in the coroutine frame, so the target song stays valid while a take
        // is being stopped.
        const std::vector<Song> list = activeSongs();
        const int index = indexOf(list, *m_current);
        // The index needs its own test: -1 with a delta of 1 would give target 0, a valid place.
        // In a list of three, index 2 with a delta of 1 gives 3 and ends here.
        const int target = index + delta;
        // A loaded song that left its collection has no neighbours.
        if (index < 0 || target < 0 || target >= static_cast<int>(list.size())) {
            co_return;
        }
        // The refusals of opening come before anything is stopped: a refused move leaves the song playing.
        // The move itself finishes a running take and pauses, but a take that starts or stops is refused.
        if (refusedWhileLoading()) {
            co_return;
        }
        if (LoadedPage* loaded = page(); loaded != nullptr && loaded->recordBusy()) {
            say(kStopFirst, kRefusalTime);
            co_return;
        }
        if (LoadedPage* loaded = page(); loaded != nullptr && loaded->recording()) {
            co_await loaded->stopRecording();
            if (alive.expired()) {
                co_return;
            }
        }
        // The page is fetched anew after the possible wait. Pausing must precede openSong(), which
        // refuses while the page plays.
        if (LoadedPage* loaded = page()) {
            loaded->pause();
        }
        openSong(list[target]);
    } catch (const std::exception& error) {
        if (!alive.expired()) {
            report(kOpenFailed, error);
        }
    }
}

bool LibraryScreenState::refusedWhileLoading() {
    const LoadedPage* loaded = page();
    if (loaded != nullptr && loaded->busy()) {
        say("Wait for the current song to finish loading.", kRefusalTime);
        return true;
    }
    return false;
}

void LibraryScreenState::closeEditor() {
    m_editorOpen = false;
    // Reads the listing again before the library shows, so that it reflects what the store holds
    // by then.
    refresh();
}

void LibraryScreenState::showPage() {
    m_editorOpen = true;
    changed();
}

bool LibraryScreenState::releaseLoadedSong(std::string_view itemId) {
    // An item that is neither the loaded song nor its collection needs no release, so the action
    // may go on.
    if (!m_current || (m_current->id != itemId && m_current->setlistId != itemId)) {
        return true;
    }
    if (activeBusy()) {
        say("Pause or stop the current song before changing its library entry.", kRefusalTime);
        return false;
    }
    m_current.reset();
    m_editorOpen = false;
    changed();
    return true;
}

void LibraryScreenState::report(const std::exception& error) {
    report("Could not save your changes: ", error);
}

void LibraryScreenState::report(std::string_view prefix, const std::exception& error) {
    say(std::string(prefix) + textFormOf(error));
}

Song LibraryScreenState::storedSong(const Song& listed) {
    if (!m_library) {
        throw StateError("The library is not open yet.");
    }
    try {
        return m_library->song(listed.id);
    } catch (const StateError& error) {
        // The store's word for a song it does not hold.
        if (error.message() == "No element") {
            // Replaces the bare message with one that names the song, using the name from the
            // listing since the store has none to give.
            throw StateError(quotedName(listed.name) + " is no longer in the library.");
        }
        // Rethrows the original exception unchanged, so other state errors keep their own text.
        throw;
    }
}

void LibraryScreenState::say(std::string text, std::optional<std::chrono::milliseconds> shownFor) {
    if (m_hooks.notice) {
        m_hooks.notice({std::move(text), shownFor});
    }
}

std::vector<Song> LibraryScreenState::activeSongs() {
    return m_current && m_library ? m_library->songs(m_current->setlistId) : std::vector<Song>{};
}

int LibraryScreenState::indexOf(const std::vector<Song>& songs, const Song& song) {
    const auto found =
        std::find_if(songs.begin(), songs.end(), [&](const Song& listed) { return listed.id == song.id; });
    return found == songs.end() ? -1 : static_cast<int>(found - songs.begin());
}

LoadedPage* LibraryScreenState::page() const {
    // With no loaded song the hook is not even asked, so callers treat null as nothing to save,
    // pause or wait for.
    return m_current && m_hooks.page ? m_hooks.page() : nullptr;
}

void LibraryScreenState::changed() {
    if (m_hooks.changed) {
        m_hooks.changed();
    }
}

} // namespace vensara
