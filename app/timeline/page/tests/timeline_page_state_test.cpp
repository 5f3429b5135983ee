/*
 * Drives the page's state without any widgets: a real library file stores the song, while the
 * engine, the clock and the dialogs are fakes that the tests steer by hand. Opening a page sets
 * its hooks on the engine, and the tests call those hooks directly to play the engine's part. Time
 * moves only when a test advances the clock, and engine requests can be held to look at the page
 * in the middle of a step. Results are read from the page's fields, the engine's recorded lines
 * and the library, which shows what was really stored.
 */
#include "timeline_page_state.h"

#include "fake_dialogs.h"
#include "fake_engine.h"
#include "library_fixture.h"
#include "library_store.h"
#include "manual_clock.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include <memory>
#include <optional>
#include <string>

namespace vensara {
namespace {

using test_support::clipCue;

// Pages of a song in a real library file over one fake engine controller, as the library screen makes them.
class TimelinePageStateTest : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        library.emplace(LibraryStore::openFile(database()));
        const Song created = library->createSong(library->createSetlist("Set"), "Song");
        // The playhead of 90000 ms lies past the end of the song, so opening has something to
        // clamp. The one clip sits on backing-1, the lane the route tests look for.
        library->saveSong(created.copyWith(
            {.position = 90000, .cues = CueList{clipCue(EventKind::backing, "clip", 1000, "backing-1")}}));
        song = library->song(created.id);
    }

    // The pages go first, since they use all the rest. Held engine requests and clock waits are
    // then let go while the library still exists.
    void TearDown() override {
        pages.clear();
        engine.releaseAll();
        clock->wakeAll();
        library.reset();
        LibraryFolder::TearDown();
    }

    // Each call adds a page and leaves the earlier ones open. The returned reference stays good
    // when the vector grows or an earlier page is erased, because the vector holds pointers. Every
    // page starts from the song as SetUp read it, not from what another page has stored since.
    TimelinePageState& open() {
        pages.push_back(std::make_unique<TimelinePageState>(
            PageContract{
                .library = &*library, .song = song, .backLabel = "Set", .onClose = [this] { ++closes; }},
            PageServices{.engine = engine,
                         .dialogs = dialogs,
                         .audioStore = AudioStore(folder() / "support"),
                         .clock = clock},
            [this] { ++rebuilds; }));
        return *pages.back();
    }
    static std::string status(const TimelinePageState& page) { return page.fields().console.statusText(); }

    std::optional<LibraryStore> library;
    Song song;
    std::shared_ptr<test_support::ManualClock> clock = std::make_shared<test_support::ManualClock>();
    // Built from *clock, so clock must stay declared above it: members are built in the order of
    // their declaration.
    test_support::FakeEngine engine{*clock};
    test_support::FakeDialogs dialogs;
    std::vector<std::unique_ptr<TimelinePageState>> pages;
    int rebuilds = 0;
    // Closing is only counted. The page lives on after leave(), so a test can call it again on the
    // same page.
    int closes = 0;
};

TEST_F(TimelinePageStateTest, OpeningReadsTheSongAndStoresItsTidiedFormAtOnce) {
    TimelinePageState& page = open();
    const PageFields& fields = page.fields();
    EXPECT_TRUE(fields.loaded);
    EXPECT_EQ(fields.positionMs, fields.lengthMs) << "the saved playhead is clamped to the song";
    EXPECT_EQ(engine.initializations, 1);
    EXPECT_FALSE(fields.busy);
    EXPECT_EQ(engine.linesOf("prepare"), std::vector<std::string>{"prepare clip"});
    // The tidying is stored but is no edit of the user's, so it leaves no step to undo.
    EXPECT_FALSE(page.document().history().canUndo());
    // The whole-song section the tidying adds is stored with the song.
    const Song stored = library->song(song.id);
    EXPECT_EQ(std::count_if(stored.cues.begin(), stored.cues.end(),
                            [](const Cue& cue) { return cue.kind() == EventKind::section; }),
              1);
}

TEST_F(TimelinePageStateTest, AnEngineNotReadyKeepsThePageBusyUntilReadyOrTheTimeOut) {
    engine.isReady = false;
    TimelinePageState& page = open();
    EXPECT_TRUE(page.fields().busy);
    EXPECT_EQ(page.fields().busyText, "Loading song...");
    // 19999 ms and then 1 ms more pin the time-out to exactly 20000 ms.
    clock->advance(19999);
    EXPECT_TRUE(page.fields().busy);
    clock->advance(1);
    EXPECT_FALSE(page.fields().busy);
    EXPECT_EQ(status(page), "Audio initialization timed out. You can continue editing.");

    // Ready after the time-out: the audio is prepared with no further report.
    engine.isReady = true;
    (*engine.onReady)();
    // One line in all: a prepare sent at the time-out as well would make two.
    EXPECT_EQ(engine.linesOf("prepare").size(), 1u);
    EXPECT_EQ(status(page), "Audio initialization timed out. You can continue editing.");
}

TEST_F(TimelinePageStateTest, ReadyBeforeTheTimeOutEndsTheWaitAndAnErrorIsShownAsItCame) {
    engine.isReady = false;
    TimelinePageState& page = open();
    engine.isReady = true;
    (*engine.onReady)();
    EXPECT_FALSE(page.fields().busy);
    // Well past the 20000 ms limit, so a time-out still pending would show up on the console.
    clock->advance(30000);
    EXPECT_EQ(page.fields().console.lines().size(), 0u) << "no time-out once ready";

    engine.isReady = false;
    // The newer page takes over the engine's hooks, so the error below reaches this page and not
    // the first one, which is still open.
    TimelinePageState& other = open();
    (*engine.onError)("Could not start audio: no device");
    EXPECT_FALSE(other.fields().busy);
    EXPECT_EQ(status(other), "Could not start audio: no device");
}

TEST_F(TimelinePageStateTest, AnImportStaysBusyThroughAnEngineError) {
    TimelinePageState& page = open();
    ASSERT_FALSE(page.fields().busy);
    const std::size_t cuesBefore = page.fields().cues.size();
    const std::filesystem::path file = folder() / "one.wav";
    std::ofstream(file, std::ios::binary) << "RIFF....WAVE";
    engine.probeAnswers = {2000};
    // Must come before the import starts: the held requests keep it unfinished while the error
    // arrives.
    engine.hold(true);
    // This only asks for files. The import goes on when the dialog's answer is given on the next
    // line.
    page.audio().importAudio(std::nullopt);
    dialogs.filesAnswer({file});
    ASSERT_TRUE(page.fields().busy);
    (*engine.onError)("The audio file of \"Clip\" cannot be read.");
    // An engine error ends the wait for the engine, but it must not clear the busy state that
    // belongs to the import.
    EXPECT_TRUE(page.fields().busy) << "the import still runs";
    EXPECT_EQ(page.fields().busyText, "Importing audio...");
    engine.releaseAll();
    EXPECT_FALSE(page.fields().busy);
    EXPECT_EQ(page.fields().cues.size(), cuesBefore + 1);
}

TEST_F(TimelinePageStateTest, AnEngineReadyInTimeIsNoTimeOutHoweverLongThePreparationTakes) {
    engine.isReady = false;
    TimelinePageState& page = open();
    clock->advance(19000);
    engine.isReady = true;
    engine.hold(true);
    (*engine.onReady)();
    // That makes 19000 + 5000 = 24000 ms since opening, past the limit. The engine was ready at
    // 19000 ms, so the time-out covers the wait for readiness and not the preparation after it.
    clock->advance(5000);
    EXPECT_TRUE(page.fields().busy) << "still preparing";
    EXPECT_TRUE(page.fields().console.lines().empty());
    engine.releaseAll();
    EXPECT_FALSE(page.fields().busy);
    EXPECT_TRUE(page.fields().console.lines().empty());
}

TEST_F(TimelinePageStateTest, TheNextSongsPageKeepsItsHooksWhenTheOldPageGoes) {
    open();
    TimelinePageState& next = open();
    // Copies to compare with later: equality here tells whether the same hook object is still set,
    // not whether two hooks do the same.
    const auto ready = engine.onReady;
    const auto error = engine.onError;
    // A page that goes may clear only the hooks that are still its own. Here they already belong
    // to the next page.
    pages.erase(pages.begin());
    EXPECT_EQ(engine.onReady, ready);
    EXPECT_EQ(engine.onError, error);
    (*engine.onError)("Output disconnected; system default output selected.");
    EXPECT_EQ(status(next), "Output disconnected; system default output selected.");

    pages.clear();
    EXPECT_FALSE(engine.onReady);
    EXPECT_FALSE(engine.onError);
    // The recovery hook stays and does nothing for a page that is gone.
    engine.clear();
    (*engine.onRecovered)();
    EXPECT_TRUE(engine.lines().empty());
}

TEST_F(TimelinePageStateTest, LeavingStoresFirstAndAFailedStoreKeepsThePage) {
    TimelinePageState& page = open();
    page.transport().seek(12000);
    // Stores the position without leaving the page, so closes is still 0 here.
    page.lifecycleChanged(false);
    EXPECT_EQ(library->song(song.id).position, 12000);
    page.leave();
    EXPECT_EQ(closes, 1);

    page.fields().recordBusy = true;
    page.leave();
    EXPECT_EQ(closes, 1) << "nothing while a take starts or stops";
    page.fields().recordBusy = false;

    // With the song gone the store inside leave() fails. Since storing comes before closing, the
    // count stays at 1 and the page can show why.
    library->deleteSong(song.id);
    page.leave();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(status(page), "Could not save this song: Bad state: This song no longer exists.");
}

TEST_F(TimelinePageStateTest, ShortcutsActAndTheSettingTogglesAreStoredAndReported) {
    struct Case {
        ShortcutAction action;
        std::optional<std::string> key; // the setting stored, as "key=value"
        std::string status;
    };
    // The order matters, as each shortcut flips what the one before it left: the first snapToGrid
    // turns the setting on and the second turns it off again.
    const std::vector<Case> cases = {
        {ShortcutAction::snapToGrid, "snap_to_grid=true", "Snap to the grid on."},
        {ShortcutAction::snapToGrid, "snap_to_grid=false", "Snap to the grid off."},
        {ShortcutAction::followPlayhead, "follow_playhead=true", "Following the playhead on."},
        {ShortcutAction::invertWheel, "invert_zoom_wheel=true", "Zoom wheel inverted."},
        {ShortcutAction::invertWheel, "invert_zoom_wheel=false", "Zoom wheel normal."},
    };
    TimelinePageState& page = open();
    for (const Case& c : cases) {
        page.runShortcut(c.action);
        EXPECT_EQ(status(page), c.status);
        // The part before the equals sign: "snap_to_grid=true" gives "snap_to_grid". A setting
        // that was never stored then reads as "snap_to_grid=none" and fails legibly.
        const std::string key = c.key->substr(0, c.key->find('='));
        EXPECT_EQ(key + "=" + library->setting(key).value_or("none"), *c.key);
    }

    // Away from the start, so that toStart below has a distance to go.
    page.transport().seek(2000);
    page.runShortcut(ShortcutAction::addMarker);
    EXPECT_EQ(page.document().history().undoLabel(), "the new marker");
    page.runShortcut(ShortcutAction::toStart);
    EXPECT_EQ(page.fields().positionMs, 0);
    page.runShortcut(ShortcutAction::liveMode);
    EXPECT_TRUE(page.fields().liveMode);
    page.runShortcut(ShortcutAction::addEvent);
    ASSERT_EQ(dialogs.editors.size(), 1u);
    EXPECT_EQ(dialogs.editors[0].editor, CueEditorChoice::midiEvent);
}

TEST_F(TimelinePageStateTest, ChangedSettingsAreReadAgainAndChangedRoutesSentAgain) {
    library->setSetting("console_visible", "true");
    TimelinePageState& page = open();
    EXPECT_TRUE(page.consoleVisible());
    page.setConsoleVisible(false);
    EXPECT_EQ(library->setting("console_visible"), "false");

    // Drops the lines recorded while opening, so any route found below was sent by
    // settingsChanged().
    engine.clear();
    library->setSetting("snap_to_grid", "true");
    page.settingsChanged();
    EXPECT_TRUE(page.settings().snapToGrid);
    EXPECT_TRUE(engine.linesOf("route").empty()) << "the routes stayed as they were";

    // The setting is named for the whole backing group, while the engine is told the route for the
    // clip's own lane, backing-1.
    library->setSetting("route.backing", AudioRoute{"desk", 2, 2}.encode());
    page.settingsChanged();
    EXPECT_EQ(engine.linesOf("route backing-1"), std::vector<std::string>{"route backing-1 desk|2|2"});
}

TEST_F(TimelinePageStateTest, ASettingsChangeBehindTheLibraryReachesThePageAndItsRoutesAtOnce) {
    TimelinePageState& page = open();
    page.update(false, false, false, "Set");
    engine.clear();
    library->setSetting("snap_to_grid", "true");
    library->setSetting("midi_input", "keys-in");
    library->setSetting("route.backing", AudioRoute{"desk", 2, 2}.encode());
    // One call has to pick up all three settings written straight to the library, and send the
    // changed route as well.
    page.settingsChanged();
    EXPECT_TRUE(page.settings().snapToGrid);
    EXPECT_EQ(page.settings().midiInputId, "keys-in");
    EXPECT_EQ(engine.linesOf("route backing-1"), std::vector<std::string>{"route backing-1 desk|2|2"});
}

} // namespace
} // namespace vensara
