// The library's actions over a real library file and audio folder, with scripted dialogs and a fake page of
// the loaded song: the loaded song when its entry changes, creating, renaming, deleting and reordering, the
// store's refusals, export and import of song packages, packing off the event loop's thread, and answers that
// arrive after the screen has gone.
#include "errors.h"
#include "json.h"
#include "library_actions.h"
#include "library_fixture.h"
#include "run_at_once.h"
#include "run_until.h"
#include "song_package.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace vensara {

// GoogleTest finds this by argument-dependent lookup when an expectation on notices fails, so it
// stays in the namespace of LibraryNotice, outside the unnamed one below. A busy refusal prints as
// its quoted text and then its time in ms; a notice without a time prints the text alone.
void PrintTo(const LibraryNotice& notice, std::ostream* out) {
    *out << '"' << notice.text << '"';
    if (notice.shownFor) {
        *out << " for " << notice.shownFor->count() << " ms";
    }
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::runUntil;
using Texts = std::vector<std::string>;

// The loaded song's page with one switch: busy and the two recording answers stay false, so
// playing_ is the single reason a test can give the state for refusing a change.
struct FakePage final : LoadedPage {
    bool playing_ = false;

    bool busy() const override { return false; }
    bool playing() const override { return playing_; }
    bool recording() const override { return false; }
    bool recordBusy() const override { return false; }
    QCoro::Task<> stopRecording() override { co_return; }
    void pause() override { playing_ = false; }
    void persist() override {}
};

// Records each dialog as "title / text" (the initial name, the confirmation text or the suggested file
// name) and keeps its continuation until the test answers.
struct FakeDialogs final : LibraryDialogs {
    Texts asked;
    // One slot per kind of answer; an empty function means that no dialog of that kind is open.
    // Saving and opening share the file slot, since both answer with a path.
    std::function<void(std::optional<std::string>)> name;
    std::function<void(bool)> confirmation;
    std::function<void(std::optional<fs::path>)> file;

    void askName(const std::string& title, const std::string& initial,
                 std::function<void(std::optional<std::string>)> done) override {
        asked.push_back(title + " / " + initial);
        name = std::move(done);
    }
    void confirmDelete(const std::string& title, const std::string& text,
                       std::function<void(bool)> done) override {
        asked.push_back(title + " / " + text);
        confirmation = std::move(done);
    }
    void saveLocation(const std::string& suggestedName,
                      std::function<void(std::optional<fs::path>)> done) override {
        asked.push_back("Save / " + suggestedName);
        file = std::move(done);
    }
    void openPackage(std::function<void(std::optional<fs::path>)> done) override {
        asked.push_back("Open / ");
        file = std::move(done);
    }

    // Answers whichever dialog is open: a name or a path as given, a confirmation with true, none as
    // cancelled.
    void answer(std::optional<std::string> text) {
        // std::exchange empties the slot before the continuation runs, so a continuation that
        // opens another dialog keeps the slot it fills. For a confirmation any text means yes:
        // answer("yes") and answer("no") both confirm, and nullopt declines.
        if (name) {
            std::exchange(name, {})(std::move(text));
        } else if (confirmation) {
            std::exchange(confirmation, {})(text.has_value());
        } else {
            ASSERT_TRUE(file) << "no dialog is open";
            std::exchange(file, {})(text ? std::optional<fs::path>(*text) : std::nullopt);
        }
    }
    bool open() const { return name || confirmation || file; }
};

const LibraryNotice kBusyRefusal{"Pause or stop the current song before changing its library entry.",
                                 LibraryScreenState::kRefusalTime};

LibraryNotice reported(const std::string& text) {
    return {"Could not save your changes: " + text, std::nullopt};
}

// Goes through the JSON reader with both ids spliced in unescaped, so they must hold no quotes or
// backslashes. audioCue("k2", "lost") is named "Take k2", the name an export gives when it cannot
// find the file of audio id "lost".
Cue audioCue(const std::string& id, const std::string& audioId) {
    return Cue::fromJson(Json::parse(R"({"id":")" + id + R"(","name":"Take )" + id +
                                     R"(","timeMs":0,"kind":"audio","channel":1,"number":60,"value":100,)"
                                     R"("laneId":"audio-1","durationMs":1000,"offsetMs":0,"audioId":")" +
                                     audioId + R"(","audioDurationMs":1000})"));
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Files written from here on may grow to `bytes` at most, as on a full disk, until this goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with EFBIG, which the code under test sees as an ordinary error; this is set
        // before the limit is lowered.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops. The hard one keeps its value, because an unprivileged process
        // that lowers it cannot raise it again and the destructor could not restore it. The limit
        // counts for the whole process, so it reaches the worker threads too.
        const rlimit limited{bytes, m_before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal's handler, so no write meets the low limit with
        // the default handler in place.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

// Each test starts with Set A holding "One", "Two" and "Three" (a[0] to a[2]) and Set B holding
// "Other" (b). These values stay as they were created, so after a rename in the library a[0] still
// carries the old name along with the right id.
class LibraryActionsTest : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        LibraryStore store = LibraryStore::openFile(database());
        setA = {store.createSetlist("Set A"), "Set A"};
        for (const char* name : {"One", "Two", "Three"}) {
            a.push_back(store.createSong(setA.id, name));
        }
        setB = {store.createSetlist("Set B"), "Set B"};
        b = store.createSong(setB.id, "Other");
        start();
    }

    void TearDown() override {
        // Workers are drained first, so none is still reading or writing the library's files when
        // the base tears down.
        finishWorkers();
        LibraryFolder::TearDown();
    }

    // Lets every worker finish and the steps that await them go on, as the event loop would.
    static void finishWorkers() {
        // The order matters: once the workers are done, processEvents() resumes the steps that
        // waited for them, and objects left to deleteLater() go last. Those need the explicit
        // call, since processEvents() outside a running event loop leaves deferred deletes queued.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new screen state and its actions over the library file.
    void start() {
        // The actions are built on *state, so they go before it is replaced; otherwise they would
        // refer to a destroyed state for a moment. Calling start() again this way gives a test a
        // new screen over the same file.
        actions.reset();
        state = std::make_unique<LibraryScreenState>(
            [this] { return LibraryStore::openFile(database()); }, test_support::atOnce,
            LibraryScreenHooks{.notice = [this](const LibraryNotice& notice) { notices.push_back(notice); },
                               .page = [this]() -> LoadedPage* { return &page; }});
        state->initialize();
        ASSERT_NE(state->library(), nullptr);
        actions = std::make_unique<LibraryActions>(*state, dialogs, audio());
    }

    AudioStore audio() const { return AudioStore(folder() / "support"); }
    fs::path audioFolder() const { return folder() / "support" / "audio"; }
    Texts audioFiles() const { return filesIn(audioFolder()); }
    // Sorted, because a directory is listed in no particular order. A folder that does not exist
    // counts as empty, so audioFiles() can be asked before any audio is stored.
    static Texts filesIn(const fs::path& dir) {
        Texts names;
        if (fs::exists(dir)) {
            for (const auto& entry : fs::directory_iterator(dir)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Answers the open file dialog with the path and runs the event loop until the export or import, which
    // work on a worker thread, say how it went.
    void answerFile(const fs::path& path) {
        // The wait is for one more notice than before the answer, so notices a test has not
        // cleared cannot end it early. A failed ASSERT leaves this function alone; the test goes
        // on and shows the failure.
        const std::size_t before = notices.size();
        dialogs.answer(path.string());
        ASSERT_TRUE(runUntil([&] { return notices.size() > before; }, 20s))
            << "the worker's step said nothing";
    }
    void exportTo(const fs::path& target) { answerFile(target); }

    void load(const Song& song, bool playing) {
        state->openCollection(song.setlistId);
        state->openSong(song);
        ASSERT_EQ(state->current()->id, song.id);
        // Playing starts last, because openSong() is refused while another song plays.
        page.playing_ = playing;
    }

    // Reads through a connection of its own, so it tells what is stored in the file, whatever the
    // screen state holds and even when that state is gone. shownNames() tells what the state
    // lists; several tests compare the two.
    Texts namesIn(const std::string& setlistId) {
        Texts names;
        for (const Song& song : LibraryStore::openFile(database()).songs(setlistId)) {
            names.push_back(song.name);
        }
        return names;
    }
    Texts shownNames() const {
        Texts names;
        for (const Song& song : state->songs()) {
            names.push_back(song.name);
        }
        return names;
    }

    // Song "Two" with one audio cue whose file is in the audio folder and one whose file is not. The audio
    // is noise, which deflating does not shrink, repeated at a distance beyond deflate's window.
    Song withAudio(int copies = 1) {
        std::mt19937 noise(7);
        // 40,000 bytes is more than deflate's window of 32 KB (32,768), so one copy is out of
        // reach when the next is packed. With 800 copies the file has 32,000,000 bytes and the
        // package about as many.
        keptAudio.resize(40000);
        std::generate(keptAudio.begin(), keptAudio.end(), [&] { return static_cast<char>(noise()); });
        {
            std::ofstream file(audio().file("kept"), std::ios::binary);
            for (int i = 0; i < copies; ++i) {
                file << keptAudio;
            }
        }
        // The cues go into the library, not into a[1], which keeps its old value. An export handed
        // a[1] still packs them, since it fetches the song from the library.
        Song song = state->library()->song(a[1].id);
        song.cues = CueList({audioCue("k1", "kept"), audioCue("k2", "lost")});
        state->library()->saveSong(song);
        return song;
    }

    Setlist setA, setB;
    std::string keptAudio;
    std::vector<Song> a;
    Song b;
    FakePage page;
    FakeDialogs dialogs;
    std::vector<LibraryNotice> notices;
    // Declared after page, dialogs and notices, which the state and the actions use, so
    // destruction takes the actions first, then the state, and what they refer to last.
    std::unique_ptr<LibraryScreenState> state;
    std::unique_ptr<LibraryActions> actions;
};

TEST_F(LibraryActionsTest, EachDialogAsksWithItsTitleAndText) {
    const std::string reserved = "A/B: \"C\"?";
    state->openCollection(setA.id);
    struct Case {
        std::function<void()> start;
        std::string asked;
    };
    const std::vector<Case> cases = {
        {[&] { actions->songAction(a[0], "rename"); }, "Rename song / One"},
        {[&] { actions->songAction(a[0], "delete"); },
         "Delete song? / \u201COne\u201D and its timeline will be removed."},
        {[&] { actions->setlistAction(setA, "rename"); }, "Rename collection / Set A"},
        {[&] { actions->setlistAction(setA, "delete"); },
         "Delete collection? / \u201CSet A\u201D and its songs will be removed from the library."},
        {[&] { actions->createSong(); }, "New song / "},
        {[&] { actions->createSetlist(); }, "New collection / "},
        {[&] {
             // The new name is put in the library alone; a[0] still says "One", so the suggestion
             // must come from the stored song. Each reserved character turns into a hyphen and the
             // space stays: A/B: "C"? gives A-B- -C--, and .vnt follows.
             state->library()->renameSong(a[0].id, reserved);
             actions->songAction(a[0], "export");
         },
         "Save / A-B- -C--.vnt"},
        {[&] { actions->importSong(); }, "Open / "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        dialogs.asked.clear();
        c.start();
        EXPECT_EQ(dialogs.asked, Texts{c.asked});
        dialogs.answer(std::nullopt);
    }
    EXPECT_EQ(namesIn(setA.id), (Texts{reserved, "Two", "Three"}));
    EXPECT_EQ(state->setlists().size(), 2u);
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
}

TEST_F(LibraryActionsTest, ChangingTheLoadedSongsEntryClosesItsPageFirstOrIsRefusedWhileItPlays) {
    struct Case {
        const char* name;
        bool playing;
        std::function<void()> start;
        bool asks;        // the dialog opens
        bool keepsLoaded; // the loaded song stays, whatever the dialog's answer
    };
    // Three outcomes: a change to the loaded song or its collection closes the paused page and
    // asks; while it plays the same change is refused without a dialog; other entries, and an
    // export, which changes no entry, ask and leave the page alone.
    const std::vector<Case> cases = {
        {"rename it, paused", false, [&] { actions->songAction(a[1], "rename"); }, true, false},
        {"delete its collection, paused", false, [&] { actions->setlistAction(setA, "delete"); }, true,
         false},
        {"rename it, playing", true, [&] { actions->songAction(a[1], "rename"); }, false, true},
        {"delete it, playing", true, [&] { actions->songAction(a[1], "delete"); }, false, true},
        {"rename its collection, playing", true, [&] { actions->setlistAction(setA, "rename"); }, false,
         true},
        {"rename another of its collection, playing", true, [&] { actions->songAction(a[2], "rename"); },
         true, true},
        {"delete another of its collection, playing", true, [&] { actions->songAction(a[0], "delete"); },
         true, true},
        {"rename another collection, playing", true, [&] { actions->setlistAction(setB, "rename"); }, true,
         true},
        {"export it, playing", true, [&] { actions->songAction(a[1], "export"); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, because the paused ones end with it closed. The notices are
        // cleared after this, so that what loading says does not count.
        load(a[1], c.playing);
        notices.clear();
        dialogs.asked.clear();
        c.start();
        EXPECT_EQ(dialogs.open(), c.asks);
        EXPECT_EQ(notices, c.asks ? std::vector<LibraryNotice>{} : std::vector<LibraryNotice>{kBusyRefusal});
        // Closed before any dialog, and not brought back by cancelling it.
        EXPECT_EQ(state->current().has_value(), c.keepsLoaded);
        if (c.asks) {
            dialogs.answer(std::nullopt);
        }
        EXPECT_EQ(state->current().has_value(), c.keepsLoaded);
        EXPECT_EQ(state->editorOpen(), c.keepsLoaded);
        EXPECT_EQ(page.playing_, c.playing);
    }
    EXPECT_EQ(namesIn(setA.id), (Texts{"One", "Two", "Three"}));
}

TEST_F(LibraryActionsTest, AnotherSongOfThePlayingSongsCollectionChangesAndThePageStays) {
    load(a[1], true);
    actions->songAction(a[2], "rename");
    dialogs.answer("Drei");
    actions->songAction(a[0], "delete");
    dialogs.answer("yes");
    EXPECT_EQ(namesIn(setA.id), (Texts{"Two", "Drei"}));
    EXPECT_EQ(shownNames(), (Texts{"Two", "Drei"}));
    EXPECT_EQ(state->current()->id, a[1].id);
    EXPECT_TRUE(state->editorOpen());
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
}

TEST_F(LibraryActionsTest, DeletingTheShownCollectionWithTheLoadedSongShowsTheCollectionsAgain) {
    load(a[1], false);
    actions->setlistAction(setA, "delete");
    EXPECT_FALSE(state->current());
    dialogs.answer("yes");
    EXPECT_EQ(state->selectedId(), std::nullopt);
    ASSERT_EQ(state->setlists().size(), 1u);
    EXPECT_EQ(state->setlists()[0].id, setB.id);
    EXPECT_TRUE(state->songs().empty());
    EXPECT_TRUE(namesIn(setA.id).empty());

    // Another collection than the shown one goes without leaving the shown one.
    state->openCollection(setB.id);
    // Created directly in the store and passed as a value, so the shown collection stays Set B and
    // the delete concerns one that is not open.
    const Setlist other{state->library()->createSetlist("Spare"), "Spare"};
    actions->setlistAction(other, "delete");
    dialogs.answer("yes");
    EXPECT_EQ(state->selectedId(), setB.id);
    EXPECT_EQ(shownNames(), Texts{"Other"});
}

TEST_F(LibraryActionsTest, ANewCollectionIsListedButNotShown) {
    actions->createSetlist();
    dialogs.answer("Encores");
    ASSERT_EQ(state->setlists().size(), 3u);
    EXPECT_EQ(state->setlists()[2].name, "Encores");
    EXPECT_EQ(state->selectedId(), std::nullopt);
    EXPECT_EQ(state->selected(), nullptr);
}

TEST_F(LibraryActionsTest, ANewSongGoesToTheEndOfTheShownCollectionAndOpens) {
    state->openCollection(setA.id);
    actions->createSong();
    dialogs.answer("Four");
    EXPECT_EQ(shownNames(), (Texts{"One", "Two", "Three", "Four"}));
    ASSERT_TRUE(state->current());
    EXPECT_EQ(state->current()->name, "Four");
    EXPECT_EQ(state->current()->id, state->songs().back().id);
    EXPECT_TRUE(state->editorOpen());

    // While the loaded song plays the new one stays in the list unopened.
    page.playing_ = true;
    actions->createSong();
    dialogs.answer("Five");
    // The refusal is for opening, not for creating: "Five" is stored and listed before the state
    // is asked to open it, so it stays although "Four" remains loaded.
    EXPECT_EQ(shownNames(), (Texts{"One", "Two", "Three", "Four", "Five"}));
    EXPECT_EQ(state->current()->name, "Four");
    EXPECT_EQ(notices, (std::vector<LibraryNotice>{{"Pause or stop the current song before opening another.",
                                                    LibraryScreenState::kRefusalTime}}));
}

TEST_F(LibraryActionsTest, TheStoresRefusalsAreReported) {
    const std::string tooLong(81, 'x');
    const LibraryNotice badName = reported("FormatException: Enter a name with 1\u201380 characters.");
    struct Case {
        const char* name;
        std::function<void()> run;
        LibraryNotice notice;
    };
    const std::vector<Case> cases = {
        {"a song renamed beyond 80 characters",
         [&] {
             actions->songAction(a[0], "rename");
             dialogs.answer(tooLong);
         },
         badName},
        {"a new collection of 81 characters",
         [&] {
             actions->createSetlist();
             dialogs.answer(tooLong);
         },
         badName},
        {"an export of a song that went",
         [&] {
             // Deleted straight from the store, so the action gets a song whose id leads nowhere.
             // The export looks the song up before it asks for a place, hence no dialog.
             state->library()->deleteSong(a[2].id);
             actions->songAction(a[2], "export");
             EXPECT_FALSE(dialogs.open());
         },
         {"Could not export \u201CThree\u201D: Bad state: \u201CThree\u201D is no longer in the library.",
          std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        c.run();
        EXPECT_EQ(notices, std::vector<LibraryNotice>{c.notice});
    }
    EXPECT_EQ(namesIn(setA.id), (Texts{"One", "Two"}));
    EXPECT_EQ(LibraryStore::openFile(database()).setlists().size(), 2u);
}

TEST_F(LibraryActionsTest, ReorderingMovesTheRowToItsNewPlace) {
    state->openCollection(setA.id);
    struct Case {
        int from, to;
        Texts order;
    };
    // Each case starts from the order the one before left. The second number is the row's place
    // once it has been moved: from One, Two, Three, 0 to 2 takes out "One" and puts it at index 2,
    // giving Two, Three, One; 2 to 0 brings it back.
    const std::vector<Case> cases = {
        {0, 2, {"Two", "Three", "One"}},
        {2, 0, {"One", "Two", "Three"}},
        {1, 2, {"One", "Three", "Two"}},
        {1, 1, {"One", "Three", "Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        actions->reorderSongs(c.from, c.to);
        EXPECT_EQ(namesIn(setA.id), c.order);
        EXPECT_EQ(shownNames(), c.order);
    }
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});

    // A song added elsewhere since the last listing: the list's order no longer names the collection.
    state->library()->createSong(setA.id, "Late");
    actions->reorderSongs(0, 1);
    // The state lists three songs and the collection has four, so the store refuses the whole
    // order, and the file keeps the order of the last case with "Late" at its end.
    EXPECT_EQ(notices, std::vector<LibraryNotice>{reported("Invalid argument(s): Invalid song order")});
    EXPECT_EQ(namesIn(setA.id), (Texts{"One", "Three", "Two", "Late"}));
}

TEST_F(LibraryActionsTest, AnExportWritesThePackageAndNamesTheMissingAudio) {
    withAudio();
    const fs::path target = folder() / "Two.vnt";
    actions->songAction(a[1], "export");
    exportTo(target);
    // withAudio() gives two cues, one with a file and one without: the first is counted as
    // exported and the other is named by its cue, "Take k2", not by its audio id.
    const LibraryNotice exported{
        "Exported \u201CTwo\u201D with 1 audio file \u2014 1 could not be found: Take k2.", std::nullopt};
    EXPECT_EQ(notices, std::vector<LibraryNotice>{exported});
    EXPECT_TRUE(bytesOf(target).starts_with("PK\x03\x04"));
}

// Some 32 MB of audio, which takes packing far longer than the timer's 5 ms.
constexpr int kLargeAudioCopies = 800;

TEST_F(LibraryActionsTest, TheEventLoopRunsOnWhileThePlayingSongIsPacked) {
    withAudio(kLargeAudioCopies);
    load(a[1], true);
    int ticksBeforeNotice = 0;
    QTimer tick;
    // Ticks count only until the notice arrives. The timer fires only when the event loop turns,
    // so a tick in that time shows that packing did not hold the loop up.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (notices.empty()) {
            ++ticksBeforeNotice;
        }
    });
    tick.start(5ms);
    actions->songAction(a[1], "export");
    // Answered directly, not through answerFile(), which would run the event loop before the next
    // line could see that nothing has been said yet.
    dialogs.answer((folder() / "Two.vnt").string());
    EXPECT_EQ(notices, std::vector<LibraryNotice>{}) << "packed before the dialog's answer returned";
    ASSERT_TRUE(runUntil([&] { return !notices.empty(); }, 20s));
    EXPECT_EQ(notices,
              (std::vector<LibraryNotice>{
                  {"Exported \u201CTwo\u201D with 1 audio file \u2014 1 could not be found: Take k2.",
                   std::nullopt}}));
    EXPECT_GT(ticksBeforeNotice, 0);
    EXPECT_TRUE(page.playing_);
    EXPECT_EQ(state->current()->id, a[1].id);
}

TEST_F(LibraryActionsTest, ActionsThatGoWhileTheWorkerPacksLeaveAWholePackageAndSayNothing) {
    withAudio(kLargeAudioCopies);
    // A folder for this package alone, so the listing below would also show a temporary file left
    // beside it.
    const fs::path out = folder() / "out";
    fs::create_directories(out);
    actions->songAction(a[1], "export");
    dialogs.answer((out / "Two.vnt").string());
    // The packing step can go on only in the event loop, so it finds the actions gone.
    actions.reset();
    state.reset();
    // Waits for the packing to end, then lets the pending step resume; it must notice that the
    // actions are gone and touch neither them nor the notices.
    finishWorkers();
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
    EXPECT_EQ(filesIn(out), Texts{"Two.vnt"});
    LibraryStore library = LibraryStore::openFile(database());
    // Unpacking is the proof that the package is whole: both cues come back, and the audio has the
    // full 40,000 × 800 = 32,000,000 bytes.
    const Song imported = unpackSong(out / "Two.vnt", library, setB.id, audio());
    ASSERT_EQ(imported.cues.size(), 2u);
    EXPECT_EQ(fs::file_size(audio().file(*imported.cues[0].audioId())), keptAudio.size() * kLargeAudioCopies);
}

TEST_F(LibraryActionsTest, AFailedExportKeepsAnEarlierFileWhole) {
    withAudio();
    const fs::path target = folder() / "earlier.vnt";
    const std::string earlier = "an earlier package, not to be touched";
    writeFile(target, earlier);
    struct Case {
        const char* name;
        fs::path chosen;
        rlim_t fileLimit;
    };
    // The package holds 40,000 bytes of noise that deflate cannot shrink, so 8,192 bytes run out
    // in the middle of it. The second case fails for lack of a folder, not of space.
    const std::vector<Case> cases = {
        // The package outgrows what the disk takes while it is written.
        {"disk full", target, 8192},
        {"folder gone", folder() / "gone" / "x.vnt", RLIM_INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        actions->songAction(a[1], "export");
        {
            // Covers the export and no more: exportTo() returns once the notice is in, and the
            // checks and the next case's preparation run without the limit.
            const FileSizeLimit limit(c.fileLimit);
            exportTo(c.chosen);
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(
            notices[0].text.starts_with("Could not export \u201CTwo\u201D: Bad state: Could not write "
                                        "the package " +
                                        c.chosen.string() + ": "))
            << notices[0].text;
        EXPECT_EQ(bytesOf(target), earlier);
    }
    Texts left;
    // A temporary file named after the target and left next to it would turn up here.
    for (const auto& entry : fs::directory_iterator(folder())) {
        if (entry.path().filename().string().starts_with("earlier")) {
            left.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(left, Texts{"earlier.vnt"});
}

TEST_F(LibraryActionsTest, AnExportedSongImportsAsANewSongOfTheShownCollection) {
    const Song exported = withAudio();
    const fs::path package = folder() / "Two.vnt";
    actions->songAction(a[1], "export");
    exportTo(package);
    const Texts audioBefore = audioFiles();

    state->openCollection(setB.id);
    notices.clear();
    actions->importSong();
    answerFile(package);
    EXPECT_EQ(notices, (std::vector<LibraryNotice>{{"Imported \u201CTwo\u201D.", std::nullopt}}));
    EXPECT_EQ(shownNames(), (Texts{"Other", "Two"}));
    const Song imported = state->library()->song(state->songs().back().id);
    EXPECT_NE(imported.id, exported.id);
    EXPECT_EQ(imported.setlistId, setB.id);
    ASSERT_EQ(imported.cues.size(), 2u);
    EXPECT_EQ(imported.cues[0].id(), "k1");
    EXPECT_EQ(imported.cues[1].id(), "k2");
    // The one packed file lands under a new id.
    EXPECT_EQ(audioFiles().size(), audioBefore.size() + 1);
    // The cue must point at the new file: its audio id leads to the same bytes that were packed.
    EXPECT_EQ(bytesOf(audio().file(*imported.cues[0].audioId())), keptAudio);
}

// The import streams its audio on a worker thread over a connection of its own: the answer returns before the
// song lands, and actions that go meanwhile leave the whole song in the library and say nothing.
TEST_F(LibraryActionsTest, AnImportLandsFromTheWorkerEvenWhenTheActionsGoMeanwhile) {
    withAudio(kLargeAudioCopies);
    const fs::path package = folder() / "Two.vnt";
    actions->songAction(a[1], "export");
    exportTo(package);
    state->openCollection(setB.id);
    notices.clear();
    actions->importSong();
    dialogs.answer(package.string());
    EXPECT_EQ(notices, std::vector<LibraryNotice>{}) << "the import ran on this thread";
    actions.reset();
    state.reset();
    finishWorkers();
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
    EXPECT_EQ(namesIn(setB.id), (Texts{"Other", "Two"}));
}

TEST_F(LibraryActionsTest, AnImportThatIsNotAPackageLeavesNoSongAndNoAudio) {
    withAudio();
    const fs::path package = folder() / "Two.vnt";
    actions->songAction(a[1], "export");
    exportTo(package);
    const std::string whole = bytesOf(package);
    // The audio entry comes first: a byte changed in its middle fails only once its file is being written.
    std::string damaged = whole;
    // The package is a little over 40,000 bytes, so a third of it, near byte 13,000, lies inside
    // the audio. XOR with a value other than zero is certain to change the byte.
    damaged[damaged.size() / 3] = static_cast<char>(damaged[damaged.size() / 3] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each breaks at another point: the first has no zip structure, the second lost the directory
    // that a zip keeps at its end, and the third opens but yields audio that does not match.
    const std::vector<Case> cases = {
        {"not a zip", "plain text, not a package"},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"damaged audio", damaged},
    };
    state->openCollection(setB.id);
    const Texts audioBefore = audioFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder() / "broken.luntsong";
        writeFile(file, c.bytes);
        notices.clear();
        actions->importSong();
        answerFile(file);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_TRUE(notices[0].text.starts_with("Could not import this package: FormatException: "))
            << notices[0].text;
        EXPECT_EQ(namesIn(setB.id), Texts{"Other"});
        EXPECT_EQ(audioFiles(), audioBefore);
    }
}

TEST_F(LibraryActionsTest, CancelledFileDialogsAndAnImportWithoutACollectionSayNothing) {
    // No collection is open after start(), so there is none to import into and the file dialog
    // does not come up.
    actions->importSong();
    EXPECT_TRUE(dialogs.asked.empty());

    state->openCollection(setA.id);
    actions->importSong();
    dialogs.answer(std::nullopt);
    actions->songAction(a[0], "export");
    dialogs.answer(std::nullopt);
    EXPECT_EQ(dialogs.asked, (Texts{"Open / ", "Save / One.vnt"}));
    EXPECT_EQ(notices, std::vector<LibraryNotice>{});
    EXPECT_EQ(namesIn(setA.id), (Texts{"One", "Two", "Three"}));
    EXPECT_EQ(audioFiles(), Texts{});
}

TEST_F(LibraryActionsTest, AnAnswerAfterTheScreenHasGoneDoesNothing) {
    withAudio();
    const fs::path package = folder() / "Two.vnt";
    actions->songAction(a[1], "export");
    exportTo(package);
    const Texts audioBefore = audioFiles();
    const std::string target = (folder() / "late.vnt").string();
    struct Case {
        const char* name;
        std::function<void()> start;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"rename song", [&] { actions->songAction(a[0], "rename"); }, "Late"},
        {"delete song", [&] { actions->songAction(a[0], "delete"); }, "yes"},
        {"rename collection", [&] { actions->setlistAction(setA, "rename"); }, "Late"},
        {"delete collection", [&] { actions->setlistAction(setA, "delete"); }, "yes"},
        {"new song", [&] { actions->createSong(); }, "Late"},
        {"new collection", [&] { actions->createSetlist(); }, "Late"},
        {"export", [&] { actions->songAction(a[1], "export"); }, target},
        {"import", [&] { actions->importSong(); }, package.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before destroyed the screen, so each begins with a new one over the same file.
        start();
        state->openCollection(setA.id);
        notices.clear();
        c.start();
        ASSERT_TRUE(dialogs.open());
        actions.reset();
        state.reset();
        // The dialog still holds the continuation though the actions and the state are destroyed.
        // It must find that out before it uses either; a rename would otherwise reach for a
        // library that is gone.
        dialogs.answer(c.answer);
        EXPECT_EQ(notices, std::vector<LibraryNotice>{});
        EXPECT_EQ(namesIn(setA.id), (Texts{"One", "Two", "Three"}));
        EXPECT_EQ(LibraryStore::openFile(database()).setlists().size(), 2u);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(audioFiles(), audioBefore);
    }
}

} // namespace
} // namespace vensara
