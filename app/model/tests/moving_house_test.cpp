/*
 * Runs the move and the import of old preferences through LibraryStore::open() with real SQLite
 * databases. Python scripts make the input: a database whose rows are still in its log, and a JSON
 * preference store. A test first lays out its files, because opening the store is what moves and
 * imports them, and then reads the outcome back through the store and the file system. The import
 * tests build on the fixture of the move tests, since both work on the same support folder.
 */
#include "external_tools.h"
#include "library_fixture.h"

#include "errors.h"
#include "library_store.h"
#include "moving_house.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vensara {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::runPython;
using test::writeBytes;
using testing::ElementsAre;
using testing::HasSubstr;

// An earlier library as its own versions left it: the first schema, in WAL mode, with its rows still in
// the write-ahead log when the program ended without closing (so nothing was copied into the file).
constexpr const char* kEarlierLibrary = R"py(
import os, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA wal_autocheckpoint=0")
db.executescript("""
CREATE TABLE setlists (id TEXT PRIMARY KEY, name TEXT NOT NULL, ordinal INTEGER NOT NULL);
CREATE TABLE songs (id TEXT PRIMARY KEY, setlist_id TEXT NOT NULL REFERENCES setlists(id) ON DELETE CASCADE,
  name TEXT NOT NULL, ordinal INTEGER NOT NULL, duration INTEGER NOT NULL, bpm INTEGER NOT NULL,
  metronome INTEGER NOT NULL, youtube_url TEXT NOT NULL, position INTEGER NOT NULL);
CREATE TABLE cues (song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, id TEXT NOT NULL,
  time_ms INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(song_id,id));
CREATE INDEX songs_by_setlist ON songs(setlist_id,ordinal);
CREATE INDEX cues_by_song ON cues(song_id,time_ms);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
PRAGMA user_version = 1;
""")
for i in range(3):
    db.execute("INSERT INTO setlists VALUES (?,?,?)", ("set-%d" % i, "Early %d" % i, i))
    db.execute("INSERT INTO songs VALUES (?,?,?,0,60000,120,0,'',0)", ("song-%d" % i, "set-%d" % i, "Tune %d" % i))
db.commit()
os._exit(0)
)py";

// support() is where the tests expect LibraryStore::open() to keep the library, and earlier()
// names one installation under the older folder. Both lie inside the test's own folder().
class MovingHouse : public test::LibraryFolder {
protected:
    fs::path support() const { return folder() / "data/ov.vensara/Vensara"; }
    fs::path earlier(const char* name) const { return folder() / "data/ov.lunt" / name; }

    void makeEarlierLibrary(const fs::path& file) {
        fs::create_directories(file.parent_path());
        runPython(kEarlierLibrary, {file.string()});
        // If the log were empty, the tests would pass even when a move left it behind. ASSERT_GT
        // returns only from this helper, so after a failure the calling test still runs on,
        // already marked as failed.
        ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u) << "the rows should still be in the log";
    }

    // Opening the store is what triggers the move, so calling this is the action under test as
    // well as the check. The store is a local and is destroyed on return, before the caller looks
    // at the files or opens the library again.
    std::vector<std::string> setlistNames() {
        LibraryStore store = LibraryStore::open();
        std::vector<std::string> names;
        for (const Setlist& setlist : store.setlists()) {
            names.push_back(setlist.name);
        }
        return names;
    }
};

TEST_F(MovingHouse, EarlierLibraryTakesTheCurrentNameWithItsLog) {
    makeEarlierLibrary(support() / "lunt.sqlite3");
    // The three rows exist only in the write-ahead log, so they appear only if the log was renamed
    // together with its database.
    EXPECT_THAT(setlistNames(), ElementsAre("Early 0", "Early 1", "Early 2"));
    EXPECT_FALSE(fs::exists(support() / "lunt.sqlite3"));
    EXPECT_FALSE(fs::exists(support() / "lunt.sqlite3-wal"));
}

TEST_F(MovingHouse, CopiesTheFirstEarlierInstallationThatHoldsALibrary) {
    writeBytes(earlier("vensara") / "notes.txt", "no library here");
    makeEarlierLibrary(earlier("pardove") / "lunt.sqlite3");
    writeBytes(earlier("pardove") / "audio/take_1.bin", "RIFF take");
    writeBytes(earlier("pardove") / "backup/lunt.sqlite3", "an old copy");
    // An empty object holds no timeline, so the import that runs on opening adds no setlist to the
    // three expected below.
    writeBytes(earlier("pardove") / "shared_preferences.json", "{}");
    fs::create_directories(earlier("pardove") / "empty");
    // Taken after the last write to the earlier folder and before the first opening, so any
    // difference at the end comes from the move.
    const auto before = test::filesBelow(folder() / "data/ov.lunt");

    EXPECT_THAT(setlistNames(), ElementsAre("Early 0", "Early 1", "Early 2"));
    EXPECT_EQ(readBytes(support() / "audio/take_1.bin"), "RIFF take");
    EXPECT_EQ(readBytes(support() / "backup/lunt.sqlite3"), "an old copy");
    EXPECT_TRUE(fs::exists(support() / "shared_preferences.json"));
    EXPECT_TRUE(fs::is_directory(support() / "empty"));
    EXPECT_FALSE(fs::exists(support() / "notes.txt"));
    EXPECT_FALSE(fs::exists(support() / "lunt.sqlite3"));
    // Neither a finished copy nor a failed one may leave this entry in the support folder; the
    // next test checks the failed case.
    EXPECT_FALSE(fs::exists(support() / ".moving-house"));
    EXPECT_EQ(test::filesBelow(folder() / "data/ov.lunt"), before) << "the earlier folder stays as it was";
}

TEST_F(MovingHouse, FailedCopyLeavesNoLibraryAndOpeningReportsItUntilItSucceeds) {
    makeEarlierLibrary(earlier("pardove") / "lunt.sqlite3");
    writeBytes(earlier("pardove") / "audio/take_1.bin", "RIFF take");
    const auto before = test::filesBelow(folder() / "data/ov.lunt");
    // A file where the copy must make the audio folder.
    writeBytes(support() / "audio", "in the way");

    try {
        LibraryStore::open();
        ADD_FAILURE() << "opened";
    } catch (const StateError& error) {
        EXPECT_THAT(error.message(), HasSubstr("Could not move the earlier library into"));
        // The message must also lead to the path that blocked the copy.
        EXPECT_THAT(error.message(), HasSubstr("audio"));
    }
    EXPECT_FALSE(fs::exists(support() / "library.sqlite3"));
    EXPECT_FALSE(fs::exists(support() / ".moving-house"));
    EXPECT_EQ(test::filesBelow(folder() / "data/ov.lunt"), before);

    fs::remove(support() / "audio");
    // Nothing but the obstacle has changed, so this opening has to repeat the whole copy from the
    // untouched earlier folder.
    EXPECT_THAT(setlistNames(), ElementsAre("Early 0", "Early 1", "Early 2"));
    EXPECT_EQ(readBytes(support() / "audio/take_1.bin"), "RIFF take");
}

// The earliest versions' preference store, as their key-value store wrote it.
constexpr const char* kPreferences = R"py(
import json, sys
cues = [{"id": "c%d" % i, "name": "Hit %d" % i, "timeMs": 1000 * i, "kind": "noteOn", "channel": 1,
         "number": 60 + i, "value": 100, "laneId": "events"} for i in range(3)]
store = {"quorvel.sequence.v1": json.dumps({"duration": int(sys.argv[3]), "cues": cues, "zoom": 2}),
         "quorvel.metronome.bpm": int(sys.argv[2]), "quorvel.metronome.enabled": True,
         "quorvel.other": "ignored"}
json.dump(store, open(sys.argv[1], "w"))
)py";

class LegacyImport : public MovingHouse {
protected:
    fs::path preferences() const { return support() / "shared_preferences.json"; }
    // The script takes the file, the tempo and the duration in this order. It stores the timeline
    // as JSON text inside a JSON string, with cues at 0, 1000 and 2000 ms, and always switches the
    // metronome on.
    void writePreferences(int bpm, int duration) {
        fs::create_directories(support());
        runPython(kPreferences, {preferences().string(), std::to_string(bpm), std::to_string(duration)});
    }
};

TEST_F(LegacyImport, ImportsTheEarliestTimelineOnceAndNeverAgain) {
    fs::create_directories(support());
    {
        // The library already has a setlist before any preferences exist, so the import must add
        // to it: "Mine" stays at index 0 and the imported one follows at index 1. The block closes
        // this store before the next opening.
        LibraryStore store = LibraryStore::openFile(support() / "library.sqlite3");
        store.createSetlist("Mine");
    }
    writePreferences(90, 30000);
    {
        LibraryStore store = LibraryStore::open();
        const std::vector<Setlist> setlists = store.setlists();
        ASSERT_EQ(setlists.size(), 2u);
        EXPECT_EQ(setlists[1].name, "Imported collection");
        const std::vector<Song> songs = store.songs(setlists[1].id);
        ASSERT_EQ(songs.size(), 1u);
        const Song song = store.song(songs[0].id);
        EXPECT_EQ(song.name, "Imported timeline");
        EXPECT_EQ(song.bpm, 90);
        EXPECT_TRUE(song.metronome);
        // The preference store says nothing about metre, volume or lanes, so these expect 4/4, 0.6
        // and the lanes of a default Song.
        EXPECT_EQ(song.beatsPerBar, 4);
        EXPECT_EQ(song.beatUnit, 4);
        EXPECT_DOUBLE_EQ(song.metronomeVolume, 0.6);
        EXPECT_EQ(song.chosenDuration, 30000);
        EXPECT_EQ(song.duration, 30000);
        EXPECT_EQ(song.toJson()["lanes"], Song{}.toJson()["lanes"]);
        ASSERT_EQ(song.cues.size(), 3u);
        EXPECT_EQ(song.cues[2].id(), "c2");
        EXPECT_EQ(store.setting("legacy_imported"), "1");
    }
    // Not read again: neither a new timeline nor one that cannot be read changes anything.
    writePreferences(100, 30000);
    // Another import would make a third setlist, so a count of 2 shows that the flag was heeded.
    EXPECT_EQ(LibraryStore::open().setlists().size(), 2u);
    writeBytes(preferences(), "not json");
    EXPECT_EQ(LibraryStore::open().setlists().size(), 2u);
}

// Values outside the range are clamped rather than refused: a tempo of 1000 becomes 300, and a
// duration of 10 becomes 1000, even though the script puts a cue at 2000 ms.
TEST_F(LegacyImport, BringsOutOfRangeValuesIntoRange) {
    writePreferences(1000, 10);
    LibraryStore store = LibraryStore::open();
    const Song song = store.song(store.songs(store.setlists().at(0).id).at(0).id);
    EXPECT_EQ(song.bpm, 300);
    EXPECT_EQ(song.chosenDuration, 1000);
    EXPECT_EQ(song.duration, 1000);
}

// A tempo alone makes no setlist, yet the store was readable, so the import counts as done and the
// flag is set.
TEST_F(LegacyImport, WithoutATimelineOnlyTheFlagIsWritten) {
    fs::create_directories(support());
    writeBytes(preferences(), R"({"quorvel.metronome.bpm": 90})");
    LibraryStore store = LibraryStore::open();
    EXPECT_TRUE(store.setlists().empty());
    EXPECT_EQ(store.setting("legacy_imported"), "1");
}

TEST_F(LegacyImport, StoreThatCannotBeReadDoesNotStopOpeningAndIsTriedAgain) {
    fs::create_directories(support());
    // Brackets nested 20000 deep are well-formed JSON but must still count as unreadable. In the
    // first case below they stand beside no timeline, so accepting them would set the flag, as in
    // the test above.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    // The cases fail at different depths: the outer document, the type of a single preference, the
    // timeline text inside its string, and a single cue. The last cue lies at 3600001 ms, one past
    // the hour.
    for (const std::string& unreadable : std::vector<std::string>{
             "{\"x\": " + deep + "}",
             "{\"quorvel.sequence.v1\": \"{\\\"duration\\\": 1000, \\\"cues\\\": [], \\\"x\\\": " + deep +
                 "}\"}",
             "[1, 2]",
             "{\"quorvel.metronome.bpm\": \"90\"}",
             "{\"quorvel.metronome.enabled\": 1}",
             "{\"quorvel.sequence.v1\": \"{\\\"duration\\\": 1000, \\\"cues\\\": []}\", "
             "\"quorvel.metronome.bpm\": 90.5}",
             "{\"quorvel.sequence.v1\": 5}",
             "{\"quorvel.sequence.v1\": \"not json\"}",
             "{\"quorvel.sequence.v1\": \"{\\\"duration\\\": 1000}\"}",
             "{\"quorvel.sequence.v1\": \"{\\\"duration\\\": 1000, \\\"cues\\\": [{\\\"id\\\": 1}]}\"}",
             "{\"quorvel.sequence.v1\": \"{\\\"duration\\\": 1000, \\\"cues\\\": [{\\\"id\\\": \\\"c\\\", "
             "\\\"name\\\": \\\"n\\\", \\\"timeMs\\\": 3600001, \\\"kind\\\": \\\"marker\\\"}]}\"}",
         }) {
        writeBytes(preferences(), unreadable);
        // All rounds open the same library. Because a failed import writes no flag, each opening
        // tries again with the next file, and a setlist left by one round would also fail the
        // rounds after it.
        LibraryStore store = LibraryStore::open();
        EXPECT_TRUE(store.setlists().empty()) << unreadable.substr(0, 100);
        EXPECT_EQ(store.setting("legacy_imported"), std::nullopt) << unreadable.substr(0, 100);
    }
    // Another value than exactly "1" does not count as imported either.
    LibraryStore::open().setSetting("legacy_imported", "true");
    writePreferences(120, 60000);
    // The rounds above left no setlist, so the single one here comes from this import.
    EXPECT_EQ(LibraryStore::open().setlists().size(), 1u);
}

} // namespace
} // namespace vensara
