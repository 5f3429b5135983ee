// The library screen's state over a real library file, with a fake page of the loaded song: opening a song
// and its refusals, moving through the collection, the loaded song when its library entry changes, and the
// store's opening with Retry.
#include "errors.h"
#include "library_fixture.h"
#include "library_screen_state.h"
#include "run_at_once.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vensara {

// Notices in failure messages as their text.
void PrintTo(const LibraryNotice& notice, std::ostream* out) {
    *out << '"' << notice.text << '"';
    // A notice without a time prints as its text alone, so a failed comparison shows whether
    // nullopt or a number of milliseconds was set.
    if (notice.shownFor) {
        *out << " for " << notice.shownFor->count() << " ms";
    }
}

namespace {

using Calls = std::vector<std::string>;

// Holds a coroutine until the test lets it go on.
struct Gate {
    // The awaiter that wait() hands out. It refers back to its gate, so the gate must outlive the
    // suspended coroutine.
    struct Wait {
        Gate* gate;

        // False makes co_await suspend even if open() was called before; the gate does not
        // remember an earlier opening.
        bool await_ready() const noexcept { return false; }
        // Returning void leaves the coroutine suspended and gives control back to whoever started
        // or resumed it, here the test.
        void await_suspend(std::coroutine_handle<> handle) const noexcept { gate->waiting = handle; }
        void await_resume() const noexcept {}
    };

    // There is room for one waiter: a second wait() before open() would overwrite the handle, and
    // the first coroutine could not be resumed.
    std::coroutine_handle<> waiting;

    Wait wait() { return {this}; }
    // Something must be waiting, since resuming an empty handle is undefined behaviour. The handle
    // is taken out before the resume, so a coroutine that waits on the gate again while it runs
    // keeps its new handle.
    void open() { std::exchange(waiting, {}).resume(); }
};

// What the fake page answers about itself. With the defaults it is idle, and a test case names
// just the flags it needs, such as {.busy = true, .playing = true}.
struct PageFlags {
    bool busy = false;
    bool playing = false;
    bool recording = false;
    bool recordBusy = false;
};

// Writes down the calls that act on the page, in order, so a test can compare the whole sequence.
// The four queries return the flags and are not written down.
struct FakePage final : LoadedPage {
    PageFlags flags;
    // When set, persist() throws a StateError with this text until the test resets it.
    std::optional<std::string> persistFailure;
    Gate take;
    Calls calls;

    bool busy() const override { return flags.busy; }
    bool playing() const override { return flags.playing; }
    bool recording() const override { return flags.recording; }
    bool recordBusy() const override { return flags.recordBusy; }
    // Writes one entry before the suspension and one after it, so a test can look at the state
    // while the take is still being finished. The recording flag stays true until the gate opens.
    QCoro::Task<> stopRecording() override {
        calls.push_back("stopRecording");
        co_await take.wait();
        flags.recording = false;
        calls.push_back("take filed");
    }
    void pause() override {
        flags.playing = false;
        calls.push_back("pause");
    }
    void persist() override {
        // Recorded before the throw, so a store that fails still counts as a call.
        calls.push_back("persist");
        if (persistFailure) {
            throw StateError(*persistFailure);
        }
    }
};

// The tests expect this time on refusals, while notices of failed work carry nullopt.
const std::chrono::milliseconds kRefusal = LibraryScreenState::kRefusalTime;

class LibraryScreen : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        // The songs are written through a separate store, so the state under test finds them in
        // the file as it would at a start.
        LibraryStore store = LibraryStore::openFile(database());
        setA = store.createSetlist("Set A");
        // The order of creation is the order in the collection: a[0], a[1] and a[2] are its first,
        // middle and last song, which the navigation cases rely on.
        for (const char* name : {"One", "Two", "Three"}) {
            a.push_back(store.createSong(setA, name));
        }
        setB = store.createSetlist("Set B");
        b = store.createSong(setB, "Other");
        state = newState([this] { return LibraryStore::openFile(database()); });
    }

    // Takes the opener as a parameter so that a test can supply a store that fails. The hooks
    // write to the fixture's members, so a state made later reports to the same page and notices.
    std::unique_ptr<LibraryScreenState> newState(LibraryScreenState::StoreOpener opener) {
        auto made = std::make_unique<LibraryScreenState>(
            std::move(opener), test_support::atOnce,
            LibraryScreenHooks{.changed = [this] { ++changes; },
                               .notice = [this](const LibraryNotice& notice) { notices.push_back(notice); },
                               .page = [this]() -> LoadedPage* { return &page; }});
        // The tests use the returned state without waiting, which needs the opener to have run by
        // the time this call returns; that is what atOnce is passed for.
        made->initialize();
        return made;
    }

    // The song opened from its collection, with nothing recorded of it.
    void load(const Song& song) {
        // The collection is shown first because the page takes its back label from the collection
        // shown when the song is opened.
        state->openCollection(song.setlistId);
        state->openSong(song);
        ASSERT_EQ(state->current()->id, song.id);
        // Cleared after the opening, because leaving the song loaded before calls persist() on
        // this same page. This also drops flags set by an earlier case.
        page = FakePage{};
        notices.clear();
    }

    std::string setA, setB;
    std::vector<Song> a;
    Song b;
    FakePage page;
    std::vector<LibraryNotice> notices;
    int changes = 0;
    // Declared last and so destroyed first: its hooks use the page, the notices and the counter
    // above.
    std::unique_ptr<LibraryScreenState> state;
};

// A refusal must leave everything as it was: one timed notice, the same song, the same page key
// and no call on the page. An accepted opening stores the page and gives a new key.
TEST_F(LibraryScreen, OpeningAnotherSongIsRefusedWhileTheLoadedPageCannotBeLeft) {
    const std::string loading = "Wait for the current song to finish loading.";
    const std::string pause = "Pause or stop the current song before opening another.";
    struct Case {
        const char* name;
        PageFlags flags;
        std::optional<std::string> refusal;
    };
    // Waiting for the engine outranks the other reasons: busy together with playing gives the
    // loading text and not the one about pausing.
    const std::vector<Case> cases = {
        {"idle, or only counting in", {}, std::nullopt},
        {"waiting for the engine", {.busy = true}, loading},
        {"waiting and playing", {.busy = true, .playing = true}, loading},
        {"playing", {.playing = true}, pause},
        {"recording", {.recording = true}, pause},
        {"take starting or stopping", {.recordBusy = true}, pause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case keeps what one case left loaded out of the next.
        state = newState([this] { return LibraryStore::openFile(database()); });
        load(a[0]);
        page.flags = c.flags;
        const std::uint64_t key = state->pageKey();
        state->openSong(a[1]);
        if (c.refusal) {
            EXPECT_EQ(notices, (std::vector<LibraryNotice>{{*c.refusal, kRefusal}}));
            EXPECT_EQ(state->current()->id, a[0].id);
            EXPECT_EQ(state->pageKey(), key);
            EXPECT_EQ(page.calls, Calls{});
        } else {
            EXPECT_EQ(notices, std::vector<LibraryNotice>{});
            EXPECT_EQ(state->current()->id, a[1].id);
            EXPECT_NE(state->pageKey(), key);
            EXPECT_EQ(page.calls, Calls{"persist"});
        }
    }
}

// The refusal protects a page that would be replaced. Here the page stays, so a playing and
// recording song is shown again with the same key, and nothing is stored or paused.
TEST_F(LibraryScreen, OpeningTheLoadedSongAgainShowsItsPageWhateverItDoes) {
    load(a[0]);
    page.flags.playing = page.flags.recording = true;
    state->closeEditor();
    EXPECT_FALSE(state->editorOpen());
    EXPECT_EQ(state->current()->id, a[0].id);
    const std::uint64_t key = state->pageKey();
    state->openSong(a[0]);
    EXPECT_TRUE(state->editorOpen());
    EXPECT_EQ(state->pageKey(), key);
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
    EXPECT_EQ(page.calls, Calls{});
}

TEST_F(LibraryScreen, OpenedSongIsReadAfreshWithTheShownCollectionAsItsBackLabel) {
    // Renamed through another store, so a[1] still holds "Two" and the new name can come only from
    // a read made at the opening.
    LibraryStore::openFile(database()).renameSong(a[1].id, "Two, renamed");
    state->openCollection(setA);
    state->openSong(a[1]);
    EXPECT_EQ(state->current()->name, "Two, renamed");
    EXPECT_EQ(
        state->loadedPageValues(),
        (LoadedPageValues{.visible = true, .hasPrevious = true, .hasNext = true, .backLabel = "Set A"}));

    // With no collection shown, the label falls back to "Collection", although the song does
    // belong to Set B.
    state->showCollections();
    state->openSong(b);
    EXPECT_EQ(state->loadedPageValues().backLabel, "Collection");
}

TEST_F(LibraryScreen, LeavingASongStoresItsPageFirstAndAFailedStoreKeepsThePage) {
    struct Route {
        const char* name;
        std::function<void()> leave;
    };
    // The middle song is the one loaded, so Next and Previous both have somewhere to go and differ
    // from a row just in how they leave.
    const std::vector<Route> routes = {
        {"another song's row", [this] { state->openSong(a[2]); }},
        {"Next", [this] { ASSERT_TRUE(state->navigateSong(1).isReady()); }},
        {"Previous", [this] { ASSERT_TRUE(state->navigateSong(-1).isReady()); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        load(a[1]);
        page.persistFailure = "This song no longer exists.";
        const std::uint64_t key = state->pageKey();
        route.leave();
        // The StateError adds "Bad state: " to the text given to the fake page, and the notice
        // puts its own words in front of that.
        EXPECT_EQ(notices,
                  (std::vector<LibraryNotice>{
                      {"Could not save this song: Bad state: This song no longer exists.", std::nullopt}}));
        EXPECT_EQ(state->current()->id, a[1].id);
        EXPECT_EQ(state->pageKey(), key);

        page.persistFailure.reset();
        page.calls.clear();
        route.leave();
        // Counted instead of comparing the whole list, because Next and Previous also call pause()
        // while a song's row does not.
        EXPECT_EQ(std::count(page.calls.begin(), page.calls.end(), "persist"), 1);
        EXPECT_NE(state->current()->id, a[1].id);
    }
}

TEST_F(LibraryScreen, OpeningASongThatLeftTheStoreReportsAndKeepsTheLoadedSong) {
    load(a[0]);
    // Deleted in the store alone; a[1] remains as the test's stale copy, like a row that has not
    // been refreshed.
    state->library()->deleteSong(a[1].id);
    state->openSong(a[1]);
    EXPECT_EQ(notices,
              (std::vector<LibraryNotice>{
                  {"Could not open this song: Bad state: \u201CTwo\u201D is no longer in the library.",
                   std::nullopt}}));
    EXPECT_EQ(state->current()->id, a[0].id);
}

TEST_F(LibraryScreen, NavigationMovesWithinTheCollectionAndStopsAtItsEnds) {
    struct Case {
        int from;
        int delta;
        std::optional<int> to; // none: nothing happens
    };
    const std::vector<Case> cases = {
        {0, -1, std::nullopt}, {2, +1, std::nullopt}, {0, +1, 1}, {1, +1, 2}, {2, -1, 1}, {1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.delta));
        load(a[c.from]);
        // With three songs, index 0 has no previous one and index 2 no next one.
        EXPECT_EQ(state->loadedPageValues().hasPrevious, c.from > 0);
        EXPECT_EQ(state->loadedPageValues().hasNext, c.from < 2);
        const std::uint64_t key = state->pageKey();
        EXPECT_TRUE(state->navigateSong(c.delta).isReady());
        if (c.to) {
            EXPECT_EQ(state->current()->id, a[*c.to].id);
            // The pause comes before the store, and is asked for even though this page is not
            // playing.
            EXPECT_EQ(page.calls, (Calls{"pause", "persist"}));
        } else {
            EXPECT_EQ(state->pageKey(), key);
            EXPECT_EQ(page.calls, Calls{});
        }
    }
}

TEST_F(LibraryScreen, NextAndPreviousAreRefusedBeforeTheyStopTheSong) {
    struct Case {
        const char* name;
        PageFlags flags;
        std::string refusal;
    };
    // Playing alone is missing here on purpose: Next and Previous pause the song themselves, so
    // they are refused only while the page waits for the engine or a take is starting or stopping.
    const std::vector<Case> cases = {
        {"waiting for the engine",
         {.busy = true, .playing = true},
         "Wait for the current song to finish loading."},
        {"take starting",
         {.playing = true, .recordBusy = true},
         "Pause or stop the current song before opening another."},
        {"take stopping",
         {.playing = true, .recording = true, .recordBusy = true},
         "Pause or stop the current song before opening another."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(a[1]);
        page.flags = c.flags;
        for (const int delta : {-1, +1}) {
            EXPECT_TRUE(state->navigateSong(delta).isReady());
        }
        // Two equal notices, one for each direction tried.
        EXPECT_EQ(notices, (std::vector<LibraryNotice>(2, {c.refusal, kRefusal})));
        EXPECT_EQ(page.calls, Calls{}) << "nothing paused, nothing stopped";
        EXPECT_TRUE(page.flags.playing);
        EXPECT_EQ(state->current()->id, a[1].id);
    }
}

TEST_F(LibraryScreen, ASongThatLeftItsCollectionHasNoNeighbours) {
    load(a[1]);
    // No refresh() follows, so the song stays loaded while its place in the collection is gone;
    // there is then no position to count from.
    state->library()->deleteSong(a[1].id);
    const LoadedPageValues values = state->loadedPageValues();
    EXPECT_FALSE(values.hasPrevious);
    EXPECT_FALSE(values.hasNext);
    for (const int delta : {-1, +1}) {
        EXPECT_TRUE(state->navigateSong(delta).isReady());
        EXPECT_EQ(state->current()->id, a[1].id);
    }
    EXPECT_EQ(page.calls, Calls{});
}

TEST_F(LibraryScreen, NavigatingWhileRecordingFinishesTheTakeThenPausesThenOpens) {
    load(a[0]);
    page.flags.playing = page.flags.recording = true;
    const std::uint64_t key = state->pageKey();
    // A QCoro task runs at once up to its first suspension, so stopRecording() has been called by
    // the time this returns, and the old page is still in place.
    QCoro::Task<> moving = state->navigateSong(1);
    EXPECT_EQ(page.calls, Calls{"stopRecording"});
    EXPECT_EQ(state->pageKey(), key);

    // This resumes the fake's stopRecording() and with it the waiting navigation, which runs to
    // its end inside this call.
    page.take.open();
    EXPECT_TRUE(moving.isReady());
    EXPECT_EQ(page.calls, (Calls{"stopRecording", "take filed", "pause", "persist"}));
    EXPECT_EQ(state->current()->id, a[1].id);
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
}

TEST_F(LibraryScreen, AScreenGoneDuringTheTakeOpensNothing) {
    load(a[0]);
    page.flags.recording = true;
    QCoro::Task<> moving = state->navigateSong(1);
    // The navigation is suspended at this point. The page and its gate belong to the fixture, so
    // the take can still be finished afterwards, but the resumed navigation must not touch the
    // destroyed state: no pause and no persist follow.
    state.reset();
    page.take.open();
    EXPECT_TRUE(moving.isReady());
    EXPECT_EQ(page.calls, (Calls{"stopRecording", "take filed"}));
}

TEST_F(LibraryScreen, TheLoadedSongStaysWhileAnotherCollectionIsShown) {
    load(a[1]);
    // Browsing changes the selected collection and its songs but not the loaded song, whose
    // neighbours and label still come from Set A.
    state->openCollection(setB);
    EXPECT_EQ(state->selected()->name, "Set B");
    ASSERT_EQ(state->songs().size(), 1u);
    EXPECT_EQ(state->songs()[0].id, b.id);
    EXPECT_EQ(state->current()->id, a[1].id);
    EXPECT_EQ(
        state->loadedPageValues(),
        (LoadedPageValues{.visible = true, .hasPrevious = true, .hasNext = true, .backLabel = "Set A"}));

    // Next moves within the loaded song's collection, which the page goes on naming.
    EXPECT_TRUE(state->navigateSong(1).isReady());
    EXPECT_EQ(state->current()->id, a[2].id);
    EXPECT_EQ(state->loadedPageValues().backLabel, "Set A");
}

TEST_F(LibraryScreen, ChangingTheLoadedSongsEntryDropsItUnlessItsPageIsBusy) {
    load(a[1]);
    page.flags.playing = true;
    // True means the caller may go on with the change. An entry that does not concern the loaded
    // song is let through even while the page plays.
    EXPECT_TRUE(state->releaseLoadedSong(a[2].id));
    EXPECT_TRUE(state->releaseLoadedSong(setB));
    EXPECT_EQ(state->current()->id, a[1].id);
    // The song's own id and its collection's id both reach the loaded song, so each is refused
    // with a notice.
    for (const std::string& entry : {a[1].id, setA}) {
        EXPECT_FALSE(state->releaseLoadedSong(entry));
        EXPECT_EQ(state->current()->id, a[1].id);
    }
    EXPECT_EQ(notices,
              (std::vector<LibraryNotice>(
                  2, {"Pause or stop the current song before changing its library entry.", kRefusal})));

    page.flags.playing = false;
    EXPECT_TRUE(state->releaseLoadedSong(setA));
    EXPECT_FALSE(state->current());
    EXPECT_FALSE(state->editorOpen());
    // The song is dropped without persist() being called on its page.
    EXPECT_EQ(page.calls, Calls{});

    // The shown collection deleted: the collections show again.
    state->library()->deleteSetlist(setA);
    state->refresh();
    EXPECT_EQ(state->selected(), nullptr);
    ASSERT_EQ(state->setlists().size(), 1u);
    EXPECT_TRUE(state->songs().empty());
}

TEST_F(LibraryScreen, AStoreThatFailsToOpenShowsTheErrorUntilRetryOpensIt) {
    const auto newer = folder() / "newer.sqlite3";
    // A schema version above the one this code knows makes openFile() refuse the file.
    cli("PRAGMA user_version = 99;", newer);
    state = newState([&] { return LibraryStore::openFile(newer); });
    EXPECT_EQ(state->library(), nullptr);
    EXPECT_EQ(state->loadError(),
              "Could not open the local library. Bad state: This library was created by a "
              "newer version of Vensara.");

    // A usable library takes the place of the refused one at the same path, so retry() succeeds
    // with the opener it already has.
    std::filesystem::copy_file(database(), newer, std::filesystem::copy_options::overwrite_existing);
    // Reset so that the count below shows changes reported by the retry and not by the failed
    // start.
    changes = 0;
    state->retry();
    EXPECT_EQ(state->loadError(), std::nullopt);
    ASSERT_NE(state->library(), nullptr);
    ASSERT_EQ(state->setlists().size(), 2u);
    EXPECT_EQ(state->setlists()[0].name, "Set A");
    EXPECT_GT(changes, 0);
}

} // namespace
} // namespace vensara
