/*
 * Checks the library store on real SQLite files: schema upgrades, validation, ordering, rollback,
 * partial saves and protection of the stored credential. A test prepares a database by SQL or
 * through the store, acts on it, and compares what the sqlite3 tool prints with expected rows or
 * with an earlier snapshot. The fixtures build on one another: one keeps a store open with a saved
 * song, a further one adds triggers that note written cue rows. The tool is a second connection,
 * so its writes between two saves change what the next save has to write.
 */
#include "json_text.h"
#include "library_fixture.h"
#include "library_store.h"
#include "settings_keys.h"

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

namespace vensara {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

// The schema of each version, as the statements of its upgrade steps made it.
const std::string kVersion1 =
    "CREATE TABLE setlists (id TEXT PRIMARY KEY, name TEXT NOT NULL, ordinal INTEGER NOT NULL);"
    "CREATE TABLE songs (id TEXT PRIMARY KEY, setlist_id TEXT NOT NULL REFERENCES setlists(id) ON DELETE "
    "CASCADE, "
    "name TEXT NOT NULL, ordinal INTEGER NOT NULL, duration INTEGER NOT NULL, bpm INTEGER NOT NULL, "
    "metronome "
    "INTEGER NOT NULL, youtube_url TEXT NOT NULL, position INTEGER NOT NULL);"
    "CREATE TABLE cues (song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, id TEXT NOT NULL, "
    "time_ms "
    "INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(song_id,id));"
    "CREATE INDEX songs_by_setlist ON songs(setlist_id,ordinal);"
    "CREATE INDEX cues_by_song ON cues(song_id,time_ms);"
    "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "PRAGMA user_version = 1;";
const std::string kVersion2 =
    kVersion1 + "ALTER TABLE songs ADD COLUMN lanes TEXT NOT NULL DEFAULT '[]'; PRAGMA user_version = 2;";
const std::string kVersion4 = kVersion2 +
                              "ALTER TABLE songs ADD COLUMN beats_per_bar INTEGER NOT NULL DEFAULT 4;"
                              "ALTER TABLE songs ADD COLUMN beat_unit INTEGER NOT NULL DEFAULT 4;"
                              "ALTER TABLE songs ADD COLUMN metronome_volume REAL NOT NULL DEFAULT 0.6;"
                              "PRAGMA user_version=4;";
// The default 0 marks a song without a chosen length. Rows inserted under this schema keep the 0,
// while the upgrade from version 4 fills in the song's duration, so the upgrade test expects 90000
// for song b from version 4 but 0 from version 5.
const std::string kVersion5 =
    kVersion4 +
    "ALTER TABLE songs ADD COLUMN chosen_duration INTEGER NOT NULL DEFAULT 0; PRAGMA user_version=5;";

const std::string kMarker =
    R"({"id":"m1","name":"Start","timeMs":1000,"kind":"note","channel":1,"number":60,)"
    R"("value":100,"note":"go"})";
// A lyric line from 50 s to 70 s: the song's content ends at 70 s.
const std::string kLyric =
    R"({"id":"l1","name":"Verse","timeMs":50000,"kind":"lyric","channel":1,"number":60,)"
    R"("value":100,"durationMs":20000})";

// Three songs of every version: one with cues that reach past its length, one with a negative playhead
// and one whose playhead lies beyond any length it can get.
const std::string kRows =
    "INSERT INTO setlists VALUES ('s1','Friday',0);"
    "INSERT INTO songs (id,setlist_id,name,ordinal,duration,bpm,metronome,youtube_url,position) VALUES "
    "('a','s1','Opener',0,30000,96,1,'',45000),('b','s1','Ballad',1,90000,70,0,'',-5),"
    "('c','s1','Closer',2,10000,120,0,'',99000);"
    "INSERT INTO cues VALUES ('a','m1',1000,'" +
    kMarker + "'),('a','l1',50000,'" + kLyric + "');";

const std::string kReadSongs =
    "SELECT id,name,duration,position,chosen_duration,bpm,metronome,lanes,beats_per_bar,beat_unit,"
    "metronome_volume FROM songs ORDER BY id;";

class LibraryStoreTest : public test::LibraryFolder {
protected:
    // Everything the database holds, as the command-line tool prints it.
    std::string contents() {
        // Sorting by a key in each SELECT makes two snapshots of the same rows equal as text. Only
        // rows are compared: the schema version and the journal mode do not show here.
        return cli("SELECT * FROM setlists ORDER BY id; SELECT * FROM songs ORDER BY id;"
                   "SELECT * FROM cues ORDER BY song_id,id; SELECT * FROM settings ORDER BY key;");
    }

    // Replaces the whole file, since the stream truncates it. The temporary stream is closed at
    // the end of the statement, before a store opens the file, and the bytes come back for a later
    // comparison.
    std::string writeFile(const std::string& bytes) {
        std::ofstream(database(), std::ios::binary) << bytes;
        return bytes;
    }
};

// Runs the action and gives the message of the expected error type. An error of another type is
// not caught here and fails the test. An action that throws nothing gives "(no error)", so the
// caller's comparison fails with a readable text.
template <typename Error> std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return "(no error)";
}

// Counts the descriptors this process has open, on Linux. The iterator holds one of its own while
// it walks and so adds the same one to both counts: two counts can be compared, but a single one
// is not exact.
std::size_t openFileCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(LibraryStoreTest, NewLibraryGetsTheWholeSchemaInTheApplicationSupportFolder) {
    LibraryStore store = LibraryStore::open();
    const fs::path file = folder() / "data/ov.vensara/Vensara/library.sqlite3";
    ASSERT_TRUE(fs::exists(file));
    store.close();
    EXPECT_EQ(cli("PRAGMA user_version; PRAGMA journal_mode;", file), "5\nwal\n");
    EXPECT_EQ(cli("SELECT group_concat(name) FROM pragma_table_info('songs');", file),
              "id,setlist_id,name,ordinal,duration,bpm,metronome,youtube_url,position,lanes,beats_per_bar,"
              "beat_unit,metronome_volume,chosen_duration\n");
    // The indexes SQLite makes itself for a PRIMARY KEY have no SQL text, so the IS NOT NULL
    // filter leaves the two that the schema creates by name.
    EXPECT_EQ(cli("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"
                  "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name;",
                  file),
              "cues\nsetlists\nsettings\nsongs\ncues_by_song\nsongs_by_setlist\n");
    // A new library holds no rows but the note that there was nothing from the earliest versions to import.
    EXPECT_EQ(cli("SELECT (SELECT count(*) FROM setlists)+(SELECT count(*) FROM songs)+(SELECT count(*) FROM "
                  "cues);SELECT key || '=' || value FROM settings;",
                  file),
              "0\nlegacy_imported=1\n");
}

TEST_F(LibraryStoreTest, OlderFilesUpgradeToVersionFiveWithTheirRowsIntact) {
    // Rows after the step that rewrites lengths. Song a has a lyric at 50000 lasting 20000, so its
    // duration becomes 70000 and its playhead of 45000 still fits. Song b has no cues and goes
    // from 90000 to 60000, its playhead from -5 to 0. Song c rises from 10000 to 60000 and its
    // playhead of 99000 is cut to 60000. The chosen length takes the new duration.
    const std::string upgradedLengths = "a|Opener|70000|45000|70000|96|1|[]|4|4|0.6\n"
                                        "b|Ballad|60000|0|60000|70|0|[]|4|4|0.6\n"
                                        "c|Closer|60000|60000|60000|120|0|[]|4|4|0.6\n";
    struct Case {
        std::string schema;
        std::string extraSql;
        std::string songs;
    };
    const Case cases[] = {
        {kVersion1, "", upgradedLengths},
        {kVersion2, "", upgradedLengths},
        // From version 4 on the lengths were already rewritten once; only the chosen length is added.
        {kVersion4, "UPDATE songs SET beats_per_bar=3,beat_unit=8,metronome_volume=0.25 WHERE id='b';",
         "a|Opener|30000|45000|30000|96|1|[]|4|4|0.6\n"
         "b|Ballad|90000|-5|90000|70|0|[]|3|8|0.25\n"
         "c|Closer|10000|99000|10000|120|0|[]|4|4|0.6\n"},
        {kVersion5, "UPDATE songs SET chosen_duration=20000 WHERE id='a';",
         "a|Opener|30000|45000|20000|96|1|[]|4|4|0.6\n"
         "b|Ballad|90000|-5|0|70|0|[]|4|4|0.6\n"
         "c|Closer|10000|99000|0|120|0|[]|4|4|0.6\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema.substr(c.schema.size() - 24));
        // One path serves all cases, and CREATE TABLE would fail on the tables of the case before.
        fs::remove(database());
        cli(c.schema + kRows + c.extraSql + "INSERT INTO settings VALUES ('snap_to_grid','true');");
        LibraryStore store = LibraryStore::openFile(database());
        store.close();
        EXPECT_EQ(cli("PRAGMA user_version;"), "5\n");
        EXPECT_EQ(cli(kReadSongs), c.songs);
        // The cue texts are compared in full, so an upgrade that rewrote them in another form
        // would fail here. The settings hold just the row put in above: unlike a new library,
        // these files get no legacy_imported note.
        EXPECT_EQ(cli("SELECT * FROM setlists; SELECT song_id,id,time_ms,data FROM cues ORDER BY song_id,id;"
                      "SELECT * FROM settings;"),
                  "s1|Friday|0\na|l1|50000|" + kLyric + "\na|m1|1000|" + kMarker + "\nsnap_to_grid|true\n");
    }
}

TEST_F(LibraryStoreTest, AFileAtVersionFiveOpensUnchanged) {
    // The file gets the journal mode that a new library has. Its rows hold values that a save
    // would correct, such as a playhead of -5, and opening has to leave even those alone.
    cli(kVersion5 + kRows + "PRAGMA journal_mode=WAL;");
    const std::string before = contents();
    LibraryStore store = LibraryStore::openFile(database());
    EXPECT_EQ(store.songs("s1").size(), 3u);
    store.close();
    EXPECT_EQ(contents(), before);
}

TEST_F(LibraryStoreTest, StoredRowsReadByTheirRules) {
    cli(kVersion5 + kRows +
        "UPDATE songs SET metronome=2 WHERE id='a'; UPDATE songs SET chosen_duration=45000 WHERE id='b';");
    LibraryStore store = LibraryStore::openFile(database());
    const Song a = store.song("a");
    EXPECT_FALSE(a.metronome);                                // only the integer 1 is on
    EXPECT_EQ(a.chosenDuration, 30000);                       // 0 stands for none: the duration
    EXPECT_EQ(a.lanes.toVector(), defaultLanes().toVector()); // "[]" stands for the default lanes
    ASSERT_EQ(a.cues.size(), 2u);
    EXPECT_EQ(a.cues[0].id(), "m1"); // in time order
    EXPECT_EQ(a.cues[1].id(), "l1");
    EXPECT_EQ(store.song("b").chosenDuration, 45000);
    EXPECT_TRUE(store.songs("s1")[0].cues.empty()); // the list reads no cue rows
    EXPECT_EQ(messageOf<StateError>([&] { store.song("zzz"); }), "No element");
}

TEST_F(LibraryStoreTest, EmptyFileBecomesANewLibrary) {
    // SQLite takes a file of zero bytes as a database without tables and with user_version 0, so
    // it goes the way of a new library and ends at version 5.
    writeFile("");
    LibraryStore::openFile(database()).close();
    EXPECT_EQ(cli("PRAGMA user_version;"), "5\n");
}

TEST_F(LibraryStoreTest, NewerOrForeignFilesAreRefusedAndLeftByteForByte) {
    cli("CREATE TABLE future (x); INSERT INTO future VALUES (42); PRAGMA user_version=6;");
    // Taken as bytes, not rows: the refusal has to come before the store changes even the journal
    // mode, which is kept in the file header. The tool's later answer of 6 and delete checks the
    // same.
    const std::string newer = bytesOf(database());
    try {
        LibraryStore::openFile(database());
        FAIL() << "a version-6 file was opened";
    } catch (const StateError& error) {
        EXPECT_EQ(error.textForm(), "Bad state: This library was created by a newer version of Vensara.");
    }
    EXPECT_EQ(bytesOf(database()), newer);
    EXPECT_EQ(cli("PRAGMA user_version; PRAGMA journal_mode;"), "6\ndelete\n");

    // These 8192 bytes lack the SQLite header. SQLite reports that when it first reads the file,
    // not when it opens it, with the code SQLITE_NOTADB, which is 26.
    const std::string garbage = writeFile(std::string(8192, 'g'));
    try {
        LibraryStore::openFile(database());
        FAIL() << "a garbage file was opened";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_NOTADB);
        EXPECT_EQ(error.textForm(), "SqliteException(26): file is not a database");
    }
    EXPECT_EQ(bytesOf(database()), garbage);
}

TEST_F(LibraryStoreTest, FailedOpensLeaveNoConnectionBehind) {
    writeFile(std::string(8192, 'g'));
    EXPECT_THROW(LibraryStore::openFile(database()), SqliteError); // the loader's own files open once
    const std::size_t before = openFileCount();
    for (int i = 0; i < 50; ++i) {
        EXPECT_THROW(LibraryStore::openFile(database()), SqliteError);
    }
    EXPECT_EQ(openFileCount(), before);
}

TEST_F(LibraryStoreTest, DamagedSongKeepsItsValuesDuringTheLengthUpgrade) {
    // Song d has a cue that is not JSON, and the lanes of song e are an object instead of a list.
    // For both, the length step leaves duration and playhead as they were, even a playhead of 7000
    // beyond a duration of 5000, and still goes on to the other songs. The chosen length then
    // copies the untouched duration.
    cli(kVersion2 + kRows +
        "INSERT INTO songs (id,setlist_id,name,ordinal,duration,bpm,metronome,youtube_url,position) VALUES "
        "('d','s1','Damaged cue',3,5000,120,0,'',7000),('e','s1','Damaged lanes',4,6000,120,0,'',8000);"
        "INSERT INTO cues VALUES ('d','x',0,'not json'); UPDATE songs SET lanes='{\"x\":1}' WHERE id='e';");
    LibraryStore store = LibraryStore::openFile(database());
    EXPECT_THAT(messageOf<FormatError>([&] { store.song("d"); }), HasSubstr("not valid JSON"));
    store.close();
    EXPECT_EQ(
        cli("PRAGMA user_version; SELECT id,duration,position,chosen_duration FROM songs ORDER BY id;"),
        "5\na|70000|45000|70000\nb|60000|0|60000\nc|60000|60000|60000\nd|5000|7000|5000\ne|6000|8000|6000\n");
}

// Hostile texts of the database's own making: each is refused before its tree is built, at once.
TEST_F(LibraryStoreTest, StoredTextsBeyondWhatAStoredFormHoldsAreRefused) {
    // Ends right after the key x, so that the SQL below can add a huge value made by the database.
    // The fields before it are those of a valid cue, which leaves the added value as the reason
    // for the refusal.
    const std::string cueWith = R"({"id":"x","name":"n","timeMs":0,"kind":"note","channel":1,"number":60,)"
                                R"("value":100,"x":)";
    // The hex form of zeroblob(20000) is 00 repeated 20000 times, and replace() turns each 00 into
    // one bracket: lists nested 20000 deep in a cue of song b. The recursive query gives cue m1 of
    // song a an object with 100000 keys, k0 to k99999. The lanes of song c get 3000000 empty lists
    // side by side and one more to close the row.
    cli(kVersion5 + kRows + "INSERT INTO cues VALUES ('b','x',0,'" + cueWith + "' || " +
        "replace(hex(zeroblob(20000)),'00','[') || replace(hex(zeroblob(20000)),'00',']') || '}');" +
        "UPDATE cues SET data=(WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM k WHERE i<99999) " +
        "SELECT '" + cueWith +
        "{' || group_concat('\"k' || i || '\":0', ',') || '}}' FROM k) WHERE id='m1';" +
        "UPDATE songs SET lanes='[{\"id\":\"events\",\"name\":\"E\",\"x\":[' || " +
        "replace(hex(zeroblob(3000000)),'00','[],') || '[]]}]' WHERE id='c';");
    LibraryStore store = LibraryStore::openFile(database());
    EXPECT_EQ(messageOf<FormatError>([&] { store.song("a"); }), "The stored cue holds too many values.");
    EXPECT_EQ(messageOf<FormatError>([&] { store.song("b"); }), "The stored cue is nested too deeply.");
    // The list reads lanes but no cue rows, so the error comes from song c and not from the
    // damaged cues of a and b.
    EXPECT_EQ(messageOf<FormatError>([&] { store.songs("s1"); }),
              "The stored lane list holds too many values.");
}

TEST_F(LibraryStoreTest, FailedUpgradeStepKeepsTheStepsBeforeIt) {
    // The trigger refuses updates of duration, which the length step makes. The step before it
    // adds the lanes column and leaves duration alone, so the upgrade stops between the two.
    cli(kVersion1 + kRows +
        "CREATE TRIGGER refuse BEFORE UPDATE OF duration ON songs BEGIN SELECT RAISE(ABORT,'no lengths'); "
        "END;");
    try {
        LibraryStore::openFile(database());
        FAIL() << "the upgrade went through";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_TRIGGER);
        EXPECT_THAT(error.message(), HasSubstr("no lengths"));
    }
    // Step 2 stays committed; step 3 left no trace.
    EXPECT_EQ(cli("PRAGMA user_version; SELECT id,duration,position,lanes FROM songs ORDER BY id;"),
              "2\na|30000|45000|[]\nb|90000|-5|[]\nc|10000|99000|[]\n");
    // The next open has to go on from version 2 and not from the start, since adding the lanes
    // column a second time would fail.
    cli("DROP TRIGGER refuse;");
    LibraryStore::openFile(database()).close();
    EXPECT_EQ(cli("PRAGMA user_version; SELECT duration FROM songs WHERE id='a';"), "5\n70000\n");
}

TEST_F(LibraryStoreTest, NamesAreTrimmedAndChecked) {
    LibraryStore store = LibraryStore::openFile(database());
    const std::string id = store.createSetlist("  Friday \t");
    EXPECT_EQ(store.setlists(), (std::vector<Setlist>{{id, "Friday", 0, 0}}));

    const std::string note = "\xF0\x9F\x8E\xB5"; // two UTF-16 units
    std::string forty, fortyOne;
    for (int i = 0; i < 40; ++i) {
        forty += note;
    }
    fortyOne = forty + note;
    // The limit of 80 counts UTF-16 units, not bytes or characters: 40 notes are 160 bytes but 80
    // units and pass, while 41 notes are 82 units and fail.
    for (const std::string& good : {std::string(80, 'x'), forty, std::string("\xC3\xA9")}) {
        EXPECT_NO_THROW(store.renameSetlist(id, good)) << good;
    }
    const std::string before = contents();
    for (const std::string& bad : {std::string(), std::string("   "), std::string(81, 'x'), fortyOne}) {
        SCOPED_TRACE(bad);
        const std::string message = "Enter a name with 1\u201380 characters.";
        EXPECT_EQ(messageOf<FormatError>([&] { store.createSetlist(bad); }), message);
        EXPECT_EQ(messageOf<FormatError>([&] { store.renameSetlist(id, bad); }), message);
        EXPECT_EQ(messageOf<FormatError>([&] { store.createSong(id, bad); }), message);
    }
    EXPECT_EQ(contents(), before);
}

TEST_F(LibraryStoreTest, CollectionsAndSongsGoToTheEndAndAreCounted) {
    LibraryStore store = LibraryStore::openFile(database());
    const std::string first = store.createSetlist("First");
    const std::string second = store.createSetlist("Second");
    const Song one = store.createSong(first, " One ");
    const Song two = store.createSong(first, "Two");
    EXPECT_EQ(one.name, "One");
    EXPECT_EQ(one.duration, 60000);
    EXPECT_EQ(one.lanes.size(), 8u);
    store.deleteSong(one.id);
    // With One gone, the list holds a single song at ordinal 1. The new song gets 2, one above the
    // highest; the number of songs, which is 1, would have collided with Two.
    const Song three = store.createSong(first, "Three");
    EXPECT_EQ(cli("SELECT id,ordinal FROM setlists ORDER BY ordinal; SELECT name,ordinal FROM songs ORDER BY "
                  "ordinal;"),
              first + "|0\n" + second + "|1\nTwo|1\nThree|2\n");
    EXPECT_EQ(store.setlists(),
              (std::vector<Setlist>{{first, "First", 2, 120000}, {second, "Second", 0, 0}}));
    store.renameSong(two.id, "  Deux ");
    store.renameSong("no such song", "Ghost");
    EXPECT_EQ(store.songs(first)[0].name, "Deux");
}

TEST_F(LibraryStoreTest, DeletingACollectionTakesItsSongsAndCues) {
    LibraryStore store = LibraryStore::openFile(database());
    const std::string setlist = store.createSetlist("Gone");
    Song song = store.createSong(setlist, "Song");
    song.cues = CueList{Cue::fromJson(Json::parse(kMarker))};
    store.saveSong(song);
    ASSERT_EQ(cli("SELECT count(*) FROM cues;"), "1\n");
    // The schema ties songs to their setlist and cues to their song with ON DELETE CASCADE. SQLite
    // follows that only on a connection that has foreign keys switched on, so rows left over here
    // would point first to a missing switch.
    store.deleteSetlist(setlist);
    EXPECT_EQ(cli("SELECT count(*) FROM songs; SELECT count(*) FROM cues;"), "0\n0\n");
    EXPECT_EQ(messageOf<StateError>([&] { store.song(song.id); }), "No element");
}

TEST_F(LibraryStoreTest, ReorderAcceptsExactlyTheCollectionsSongs) {
    LibraryStore store = LibraryStore::openFile(database());
    const std::string setlist = store.createSetlist("Set");
    const std::string a = store.createSong(setlist, "A").id;
    const std::string b = store.createSong(setlist, "B").id;
    const std::string c = store.createSong(setlist, "C").id;
    const std::string elsewhere = store.createSong(store.createSetlist("Other"), "X").id;
    const std::string before = contents();
    // The wrong orders are one id short, one foreign id too many, a repeated id, a foreign id in
    // place of c, and no ids. The repeated and the foreign one have the right length of 3, so
    // comparing counts is not enough.
    for (const std::vector<std::string>& order : std::vector<std::vector<std::string>>{
             {a, b}, {a, b, c, elsewhere}, {a, b, b}, {a, b, elsewhere}, {}}) {
        try {
            store.reorderSongs(setlist, order);
            ADD_FAILURE() << "accepted an order of " << order.size();
        } catch (const ArgumentError& error) {
            EXPECT_EQ(error.textForm(), "Invalid argument(s): Invalid song order");
        }
    }
    EXPECT_EQ(contents(), before);
    store.reorderSongs(setlist, {c, a, b});
    std::vector<std::string> names;
    for (const Song& song : store.songs(setlist)) {
        names.push_back(song.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(cli("SELECT name,ordinal FROM songs WHERE setlist_id='" + setlist + "' ORDER BY ordinal;"),
              "C|0\nA|1\nB|2\n");
    // An empty order is the right one for a collection without songs.
    EXPECT_NO_THROW(store.reorderSongs(store.createSetlist("Empty"), {}));
}

// Adds an open store and one saved song with two cues, a note at 1000 and a lyric that ends at
// 70000. song() gives the value that SetUp saved, not a fresh read, so a test changes a copy of it
// and saves that.
class SavedSongTest : public LibraryStoreTest {
protected:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        // The folder has to exist before the database in it can be opened, so the store is an
        // optional that is filled here and not in a constructor.
        m_store.emplace(LibraryStore::openFile(database()));
        m_song = m_store->createSong(m_store->createSetlist("Set"), "Song");
        m_song.cues = CueList{Cue::fromJson(Json::parse(kMarker)), Cue::fromJson(Json::parse(kLyric))};
        m_store->saveSong(m_song);
    }
    void TearDown() override {
        // Closes the store while its files are still there; the base class then deletes the
        // folder.
        m_store.reset();
        LibraryStoreTest::TearDown();
    }

    LibraryStore& store() { return *m_store; }
    const Song& song() const { return m_song; }

    // Starts from a plain note and lets the caller change what matters. Building a cue does not
    // make the checks that a save makes, which lets the tests hold cues that a save has to refuse.
    static Cue cue(std::function<void(CueData&)> change) {
        CueData data;
        data.id = "x1";
        data.name = "Cue";
        data.kind = EventKind::note;
        change(data);
        return Cue(std::move(data));
    }

private:
    std::optional<LibraryStore> m_store;
    Song m_song;
};

TEST_F(SavedSongTest, SaveNormalisesLengthsAndPlayhead) {
    Song song = this->song();
    song.chosenDuration = 30000;
    song.position = 120000;
    song.cues = song.cues.pushBack(cue([](CueData& d) {
        d.id = "end";
        d.kind = EventKind::lyric;
        d.timeMs = 90000;
        d.durationMs = 5000;
    }));
    store().saveSong(song);
    // The content ends at 90000 + 5000 = 95000, beyond the chosen 30000, so the duration is 95000
    // and the playhead of 120000 is cut to it. The chosen length itself is kept as given.
    EXPECT_EQ(cli("SELECT duration,chosen_duration,position FROM songs;"), "95000|30000|95000\n");
    const Song stored = store().song(song.id);
    EXPECT_EQ(stored.cues.size(), 3u);
    EXPECT_EQ(stored.chosenDuration, 30000);

    song.position = -10;
    song.chosenDuration.reset(); // none: the duration it had
    song.duration = 100000;
    store().saveSong(song);
    // Without a chosen length the song's duration of 100000 takes its place. It lies beyond the
    // end of the content at 95000, so it stays the duration too, and the playhead of -10 becomes
    // 0.
    EXPECT_EQ(cli("SELECT duration,chosen_duration,position FROM songs;"), "100000|100000|0\n");
}

TEST_F(SavedSongTest, RefusedSongsLeaveTheDatabaseAsItWas) {
    using Change = std::function<void(Song&)>;
    // Turns a change of the lane vector into a change of the song: the lanes are copied out,
    // changed and put back as a new list. The change is captured by value because the returned
    // function outlives this call.
    const auto withLanes = [](std::function<void(std::vector<TimelineLane>&)> change) {
        return [change](Song& s) {
            std::vector<TimelineLane> lanes = s.lanes.toVector();
            change(lanes);
            s.lanes = LaneList(std::move(lanes));
        };
    };
    const auto withCue = [](Cue added) { return [added](Song& s) { s.cues = s.cues.pushBack(added); }; };
    // Removes the lane with this id. The returned function keeps a view, not a copy, of the id, so
    // it has to be given a literal or another text that lives as long.
    const auto lane = [](std::string_view id) {
        return [id](std::vector<TimelineLane>& lanes) {
            std::erase_if(lanes, [id](const TimelineLane& l) { return l.id == id; });
        };
    };
    // The end counts as well as the start: a track at 3599000 lasting 5000 starts within the hour
    // of 3600000 but ends at 3604000 and is refused.
    const auto backing = [](std::string laneId, Ms time, Ms length) {
        return cue([=](CueData& d) {
            d.kind = EventKind::backing;
            d.laneId = laneId;
            d.timeMs = time;
            d.audioId = "clip";
            d.audioDurationMs = length;
        });
    };
    const std::string timeline = "Invalid song timeline.";
    const std::string name = "Enter a name with 1\u201380 characters.";
    // NaN compares false with both bounds, so a plain test for below 0 or above 1 would let it
    // through. The click volume and the lane volume each have a case for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string notUtf8(json::kNotUtf8);
    const struct {
        const char* what;
        Change change;
        std::string message;
    } cases[] = {
        {"beats per bar 0", [](Song& s) { s.beatsPerBar = 0; }, timeline},
        {"beats per bar 33", [](Song& s) { s.beatsPerBar = 33; }, timeline},
        {"beat unit 3", [](Song& s) { s.beatUnit = 3; }, timeline},
        {"click volume NaN", [=](Song& s) { s.metronomeVolume = nan; }, timeline},
        {"click volume infinite", [](Song& s) { s.metronomeVolume = INFINITY; }, timeline},
        {"click volume 1.01", [](Song& s) { s.metronomeVolume = 1.01; }, timeline},
        {"chosen length 999", [](Song& s) { s.chosenDuration = 999; }, timeline},
        {"chosen length beyond an hour", [](Song& s) { s.chosenDuration = 3600001; }, timeline},
        {"tempo 19", [](Song& s) { s.bpm = 19; }, timeline},
        {"tempo 301", [](Song& s) { s.bpm = 301; }, timeline},
        {"cue after the hour", withCue(cue([](CueData& d) { d.timeMs = 3600001; })), timeline},
        {"lane id twice", withLanes([](auto& l) { l.push_back(l.front()); }), "Invalid lanes."},
        {"no events lane", withLanes(lane("events")), "Invalid lanes."},
        {"no audio lane", withLanes(lane("audio")), "Invalid lanes."},
        {"no backing sublane", withLanes(lane("backing-1")), "Invalid lanes."},
        {"blank lane name", withLanes([](auto& l) { l[2].name = " \t "; }), name},
        {"lane volume 1.5", withLanes([](auto& l) { l[3].volume = 1.5; }), "Invalid lane volume"},
        {"lane volume NaN", withLanes([=](auto& l) { l[3].volume = nan; }), "Invalid lane volume"},
        {"backing on its family lane", withCue(backing("backing", 0, 5000)), "Invalid backing track."},
        {"backing on a missing sublane", withCue(backing("backing-2", 0, 5000)), "Invalid backing track."},
        {"backing past the hour", withCue(backing("backing-1", 3599000, 5000)), "Invalid backing track."},
        {"cue that does not read back", withCue(cue([](CueData& d) {
             // The cue can be built with a tempo of 500, so it is the save that has to refuse what
             // could not be read back later.
             d.kind = EventKind::tempo;
             d.tempo = 500;
         })),
         "Invalid cue"},
        {"blank song name", [](Song& s) { s.name = "  "; }, name},
        {"lane name not UTF-8", withLanes([](auto& l) { l[2].name = "Keys \xff"; }), notUtf8},
        {"cue name not UTF-8", withCue(cue([](CueData& d) { d.name = "Hit \xc3"; })), notUtf8},
    };
    const std::string before = contents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy of the valid song for each case, so that the changes do not add up and the
        // message belongs to one change.
        Song changed = song();
        c.change(changed);
        EXPECT_EQ(messageOf<FormatError>([&] { store().saveSong(changed); }), c.message);
        EXPECT_EQ(contents(), before);
    }
    // The bounds themselves are accepted.
    Song edge = song();
    edge.beatsPerBar = 32;
    edge.beatUnit = 16;
    edge.bpm = 300;
    edge.metronomeVolume = 1.0;
    edge.cues = edge.cues.pushBack(cue([](CueData& d) { d.timeMs = 3600000; }));
    EXPECT_NO_THROW(store().saveSong(edge));
}

TEST_F(SavedSongTest, SavingADeletedSongWritesNothing) {
    store().deleteSong(song().id);
    const std::string before = contents();
    // The song is still complete in memory and just its row is gone. The save has to notice this
    // instead of putting the song back.
    EXPECT_EQ(messageOf<StateError>([&] { store().saveSong(song()); }), "This song no longer exists.");
    EXPECT_EQ(contents(), before);
}

TEST_F(SavedSongTest, FailureInTheMiddleOfAWriteRollsItAllBack) {
    // Refuses the third of five new cues, while the name and the tempo change too. Whatever a
    // partial write left of the song row, the removed old cues or the new ones would show in
    // contents().
    cli("CREATE TRIGGER fail_third BEFORE INSERT ON cues WHEN NEW.id='c3' BEGIN SELECT RAISE(ABORT,'injected "
        "failure'); END;");
    const std::string before = contents();
    Song changed = song();
    changed.name = "Renamed";
    changed.bpm = 140;
    std::vector<Cue> cues;
    for (int i = 1; i <= 5; ++i) {
        cues.push_back(cue([i](CueData& d) {
            d.id = "c" + std::to_string(i);
            d.timeMs = i * 1000;
        }));
    }
    changed.cues = CueList(std::move(cues));
    try {
        store().saveSong(changed);
        FAIL() << "the injected failure did not stop the save";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_TRIGGER);
        // 1811 is SQLite's constraint code 19 with a 7 for triggers in the next byte: 7 * 256 +
        // 19.
        EXPECT_EQ(error.textForm(), "SqliteException(1811): injected failure");
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(store().song(song().id).cues.size(), 2u);
}

// Saves of edits of one song, each compared with a full save of the same song into a library that holds
// nothing else.
class SavedEditTest : public SavedSongTest {
protected:
    void SetUp() override {
        SavedSongTest::SetUp();
        // The triggers log cue rows inserted and deleted by whichever connection. An UPDATE of a
        // cue row would leave no note, so the tests count on a changed cue being written as a
        // deletion and an insertion under the same id.
        cli("CREATE TABLE writes (change TEXT);"
            "CREATE TRIGGER noted_insert AFTER INSERT ON cues BEGIN INSERT INTO writes VALUES ('+'||NEW.id); "
            "END;"
            "CREATE TRIGGER noted_delete AFTER DELETE ON cues BEGIN INSERT INTO writes VALUES ('-'||OLD.id); "
            "END;");
        base = song();
        // The sublane has to be in the song that is saved together with b1, since a backing track
        // on a missing sublane is refused.
        base.lanes = base.lanes.pushBack(TimelineLane{"backing-2", "Strings"});
        for (int i = 1; i <= 4; ++i) {
            base.cues = base.cues.pushBack(marker("a" + std::to_string(i), i * 2000));
        }
        base.cues = base.cues.pushBack(cue([](CueData& d) {
            d.id = "b1";
            d.kind = EventKind::backing;
            d.laneId = "backing-2";
            d.audioId = "clip";
            d.audioDurationMs = 5000;
        }));
        // The triggers came from another connection, so this save writes every row; the next ones only what
        // changed.
        store().saveSong(base);
    }

    static Cue marker(std::string id, Ms time) {
        return cue([&](CueData& d) {
            d.id = id;
            d.timeMs = time;
        });
    }
    static CueList erased(const CueList& cues, std::string_view id) {
        return cues.filter([&](const Cue& c) { return c.id() != id; });
    }
    static CueList changed(const CueList& cues, std::string_view id,
                           const std::function<Cue(const Cue&)>& by) {
        return cues.map([&](const Cue& c) { return c.id() == id ? by(c) : c; });
    }

    std::string songRows(const fs::path& file) {
        const std::string id = "'" + base.id + "'";
        return cli("SELECT * FROM songs WHERE id=" + id + "; SELECT * FROM cues WHERE song_id=" + id +
                       " ORDER BY id;",
                   file);
    }
    // Saves the song into an empty library and gives its rows, as the reference for a partial
    // save. The setlist row is written by SQL because createSetlist() makes an id of its own,
    // while the song refers to the id it has. The folder is removed first, so nothing of an
    // earlier case remains.
    std::string freshSave(const Song& song) {
        const fs::path file = folder() / "fresh" / "library.sqlite3";
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        LibraryStore fresh = LibraryStore::openFile(file);
        cli("INSERT INTO setlists VALUES ('" + song.setlistId + "','Set',0);", file);
        fresh.addSong(song);
        fresh.saveSong(song);
        fresh.close();
        return songRows(file);
    }
    // Where the notes of cue rows deleted ("-id") and inserted ("+id") stand. They are read, never cleared:
    // a write by another connection would make the next save write every row.
    std::string mark() {
        // COALESCE gives 0 while the table is empty. The newline that the tool prints is cut off
        // so that the number fits into the next query.
        const std::string rowid = cli("SELECT COALESCE(MAX(rowid),0) FROM writes;");
        return rowid.substr(0, rowid.size() - 1);
    }
    // The notes after the mark, in code-unit order.
    std::string written(const std::string& mark) {
        // Without notes group_concat gives NULL, which prints as an empty line and becomes the
        // empty string below. Plus sorts before minus, so the order in which the save worked does
        // not matter: a changed a2 reads "+a2 -a2".
        const std::string notes =
            cli("SELECT group_concat(change,' ') FROM (SELECT change FROM writes WHERE rowid>" + mark +
                " ORDER BY change);");
        return notes.substr(0, notes.size() - 1);
    }

    Song base;
};

TEST_F(SavedEditTest, AnEditWritesOnlyTheRowsOfChangedCuesAndWhatAFullSaveWrites) {
    // The cases build on one another: the song that one leaves is the start of the next, so their
    // order matters. Cue a3, for example, is gone from the third case on, and the later lists of
    // notes do not name it.
    const struct {
        const char* what;
        std::function<Song(Song)> edit;
        std::string written;
        // A write of the song by other means first, after which every row is written again.
        std::function<void(const Song&)> meanwhile = {};
    } cases[] = {
        {"one cue changed",
         [](Song s) {
             s.cues = changed(s.cues, "a2", [](const Cue& c) { return c.at(2500); });
             return s;
         },
         "+a2 -a2"},
        {"a cue added",
         [](Song s) {
             s.cues = s.cues.pushBack(marker("a5", 9000));
             return s;
         },
         "+a5"},
        {"a cue removed",
         [](Song s) {
             s.cues = erased(s.cues, "a3");
             return s;
         },
         "-a3"},
        {"two cues swap times",
         [](Song s) {
             s.cues = changed(changed(s.cues, "a1", [](const Cue& c) { return c.at(2500); }), "a2",
                              [](const Cue& c) { return c.at(2000); });
             return s;
         },
         "+a1 +a2 -a1 -a2"},
        {"the same cues in another order",
         [](Song s) {
             // A cue row is keyed by song and cue id and holds no place in the list, so another
             // order leaves nothing to write.
             std::vector<Cue> cues = s.cues.toVector();
             std::reverse(cues.begin(), cues.end());
             s.cues = CueList(std::move(cues));
             return s;
         },
         ""},
        {"the lanes and the tempo only",
         [](Song s) {
             // Lanes and tempo are columns of the song row, so no cue row is written, not even for
             // b1, which lies on the changed lane.
             s.lanes = s.lanes.map([](const TimelineLane& l) {
                 return l.id == "backing-2" ? l.copyWith({.name = "Pads", .volume = 0.5}) : l;
             });
             s.bpm = 96;
             return s;
         },
         ""},
        {"a backing track moved to another sublane",
         [](Song s) {
             s.cues = changed(s.cues, "b1", [](const Cue& c) { return c.at(c.timeMs(), "backing-1"); });
             return s;
         },
         "+b1 -b1"},
        {"an id taken again by a new cue",
         [](Song s) {
             // The id stays while the cue behind it is a different one. A save that compared ids
             // alone would keep the old row.
             s.cues = erased(s.cues, "a5").pushBack(cue([](CueData& d) {
                 d.id = "a5";
                 d.name = "Verse";
                 d.kind = EventKind::lyric;
                 d.timeMs = 20000;
                 d.durationMs = 3000;
             }));
             return s;
         },
         "+a5 -a5"},
        {"after another connection wrote the song",
         [](Song s) {
             s.cues = s.cues.pushBack(marker("a6", 41000));
             return s;
         },
         "+a1 +a2 +a4 +a5 +a6 +b1 +l1 +m1 -a1 -a2 -a4 -b1 -l1 -m1",
         [this](const Song& s) {
             // A second store on the same file saves its own form of the song, without a5 and with
             // a1 at 100. What the first store saved last no longer matches the file, so it has to
             // delete the six rows that are there, hence no "-a5", and insert all eight.
             Song theirs = s;
             theirs.cues = changed(erased(s.cues, "a5"), "a1", [](const Cue&) { return marker("a1", 100); });
             LibraryStore::openFile(database()).saveSong(theirs);
         }},
        {"after the song was deleted and added again",
         [](Song s) {
             s.cues = changed(s.cues, "a6", [](const Cue& c) { return c.at(42000); });
             return s;
         },
         "+a1 +a2 +a4 +a5 +a6 +b1 +l1 +m1 -a1 -a4 -a5 -a6 -b1 -l1 -m1",
         [this](const Song& s) {
             // The same store deletes the song and adds it back without a2, so the rows differ
             // from its last save although no other connection wrote. The expected notes have no
             // "-a2" for that reason.
             store().deleteSong(s.id);
             Song again = s;
             again.cues = erased(s.cues, "a2");
             store().addSong(again);
         }},
        {"after another song was saved",
         [](Song s) {
             s.cues = changed(s.cues, "a1", [](const Cue& c) { return c.at(3000); });
             return s;
         },
         "+a1 +a2 +a4 +a5 +a6 +b1 +l1 +m1 -a1 -a2 -a4 -a5 -a6 -b1 -l1 -m1",
         [this](const Song& s) {
             // A save of another song in between is enough to make the next save of this one write
             // every cue row. The case after it shows that partial saves start again from there.
             Song other = store().createSong(s.setlistId, "Other");
             other.cues = CueList{marker("o1", 1000)};
             store().saveSong(other);
         }},
        {"an edit after that",
         [](Song s) {
             s.cues = erased(s.cues, "a4");
             return s;
         },
         "-a4"},
    };
    Song current = base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.meanwhile) {
            c.meanwhile(current);
        }
        // Taken after the write in between, so that the notes of that write are left out.
        const std::string from = mark();
        current = c.edit(current);
        store().saveSong(current);
        EXPECT_EQ(written(from), c.written);
        // The notes show how little was written; this shows that it was enough, as the rows equal
        // those of a full save.
        EXPECT_EQ(songRows(database()), freshSave(current));
    }
}

// A refused edit changes nothing and is refused as a full save refuses it, though its song was saved just
// before; the next save writes every row.
TEST_F(SavedEditTest, ARefusedEditChangesNothingAndTheNextSaveWritesEveryRow) {
    // 1555 is the constraint code 19 with a 6 for primary keys in the next byte: 6 * 256 + 19. The
    // error is SQLite's own, raised by the key on song and cue id during the write, so whatever
    // was written before it has to be rolled back.
    const std::string duplicate = "SqliteException(1555): UNIQUE constraint failed: cues.song_id, cues.id";
    const struct {
        const char* what;
        std::function<Song(Song)> edit;
        std::string refusal;
    } cases[] = {
        {"the sublane of an unchanged backing track removed",
         [](Song s) {
             // Cue b1 does not change, but the lane under it goes. Checking just the edited cues
             // would miss that.
             s.lanes = s.lanes.filter([](const TimelineLane& l) { return l.id != "backing-2"; });
             return s;
         },
         "FormatException: Invalid backing track."},
        {"a new cue with the id of an unchanged one",
         [](Song s) {
             s.cues = s.cues.pushBack(marker("a1", 30000));
             return s;
         },
         duplicate},
        {"an unchanged cue listed twice",
         [](Song s) {
             // Both entries equal the stored cue, so a save that skips unchanged cues still has to
             // notice that there are two.
             s.cues = s.cues.pushBack(s.cues[0]);
             return s;
         },
         duplicate},
        {"a new cue listed twice",
         [](Song s) {
             const Cue added = marker("a8", 30000);
             s.cues = s.cues.pushBack(added).pushBack(added);
             return s;
         },
         duplicate},
        {"a cue that does not read back",
         [](Song s) {
             s.cues = changed(s.cues, "a4", [](const Cue& c) { return marker(c.id(), -5); });
             return s;
         },
         "FormatException: Invalid cue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the base back and makes it the song saved last, so the refused save below has a
        // saved state to compare with.
        store().saveSong(base);
        const std::string before = contents();
        try {
            store().saveSong(c.edit(base));
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            EXPECT_EQ(textFormOf(error), c.refusal);
        }
        EXPECT_EQ(contents(), before);

        const std::string from = mark();
        Song valid = base;
        valid.cues = valid.cues.pushBack(marker("a9", 50000));
        store().saveSong(valid);
        // If the store still relied on its last good save, it would write a9 alone. After a
        // refusal it replaces everything: seven rows deleted and eight inserted.
        EXPECT_EQ(written(from), "+a1 +a2 +a3 +a4 +a9 +b1 +l1 +m1 -a1 -a2 -a3 -a4 -b1 -l1 -m1");
        EXPECT_EQ(songRows(database()), freshSave(valid));
    }
}

TEST_F(SavedSongTest, FailureInTheMiddleOfAReorderRollsItAllBack) {
    const std::string second = store().createSong(song().setlistId, "Second").id;
    const std::string third = store().createSong(song().setlistId, "Third").id;
    // The order so far is the saved song, second, third, so third keeps its ordinal 2 in the new
    // order. The trigger still fires, because UPDATE OF goes by the columns named in SET and not
    // by changed values. Ordinals written before that point have to be rolled back.
    cli("CREATE TRIGGER fail_third BEFORE UPDATE OF ordinal ON songs WHEN NEW.id='" + third +
        "' BEGIN SELECT RAISE(ABORT,'injected failure'); END;");
    const std::string before = contents();
    EXPECT_THROW(store().reorderSongs(song().setlistId, {second, song().id, third}), SqliteError);
    EXPECT_EQ(contents(), before);
}

TEST_F(SavedSongTest, TransactionPassesTheActionsOwnErrorOnAndKeepsNothing) {
    // Not derived from std::exception, so a transaction that caught just that type would miss it.
    struct OwnError {};
    const std::string before = contents();
    EXPECT_THROW(store().transaction([&] {
        store().setSetting("snap_to_grid", "true");
        store().renameSong(song().id, "Changed");
        throw OwnError{};
    }),
                 OwnError);
    EXPECT_EQ(contents(), before);
    // Also shows that the failed transaction was closed, since SQLite refuses a BEGIN while
    // another transaction is open.
    store().transaction([&] { store().setSetting("snap_to_grid", "true"); });
    EXPECT_EQ(store().setting("snap_to_grid"), "true");
}

TEST_F(LibraryStoreTest, SettingsHoldOneTextPerKey) {
    LibraryStore store = LibraryStore::openFile(database());
    EXPECT_EQ(store.setting("follow_playhead"), std::nullopt);
    store.setSetting("follow_playhead", "true");
    store.setSetting("follow_playhead", "false");
    EXPECT_EQ(store.setting("follow_playhead"), "false");
    EXPECT_EQ(cli("SELECT count(*),value FROM settings WHERE key='follow_playhead';"), "1|false\n");
    // Only the credential is protected; other values are stored as given, whatever they look like.
    store.setSetting("midi_input", "protected:1:00");
    EXPECT_EQ(store.setting("midi_input"), "protected:1:00");
}

TEST(SettingsFlags, OnlyTheExactWordTrueIsOn) {
    EXPECT_TRUE(settings::flagOn("true"));
    for (const std::optional<std::string>& off :
         {std::optional<std::string>(), std::optional<std::string>("True"), std::optional<std::string>("1"),
          std::optional<std::string>(""), std::optional<std::string>(" true")}) {
        EXPECT_FALSE(settings::flagOn(off));
    }
}

class CredentialTest : public LibraryStoreTest {
protected:
    // The plain text anywhere in the database's files, or in what the command-line tool can dump of it.
    bool plainCopyFound(const std::string& plain) {
        // The files can still hold text in freed pages or in the log, which a dump does not show.
        // The dump in turn joins a text that the file keeps in pieces on several pages. Side files
        // that do not exist are skipped.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const fs::path file = database().string() + suffix;
            if (fs::exists(file) && bytesOf(file).find(plain) != std::string::npos) {
                return true;
            }
        }
        return cli(".dump").find(plain) != std::string::npos;
    }
};

TEST_F(CredentialTest, TheKeyIsStoredProtectedAndReadAsTyped) {
    const std::string key = "xVLyHw.Dx5hQw:Qm9vb29vb29vcmVhbGx5c2VjcmV0";
    LibraryStore store = LibraryStore::openFile(database());
    store.setSetting(settings::kAblyKey, key);
    EXPECT_EQ(store.setting(settings::kAblyKey), key);
    // Searched while the store is open, when recent writes may still stand in the log beside the
    // database.
    EXPECT_FALSE(plainCopyFound(key));
    store.setSetting(settings::kAblyKey, "second.key:replacement");
    store.close();
    EXPECT_THAT(cli("SELECT value FROM settings WHERE key='ably_key';"), StartsWith("protected:1:"));
    EXPECT_FALSE(plainCopyFound(key));
    EXPECT_EQ(LibraryStore::openFile(database()).setting(settings::kAblyKey), "second.key:replacement");
}

TEST_F(CredentialTest, APlainKeyOfAnOlderLibraryIsReadAndProtectedAtOpen) {
    const std::string key = "legacy.Key:PlainTextFromAnOlderVersion";
    cli(kVersion5 + "INSERT INTO settings VALUES ('ably_key','" + key + "');");
    // Shows that the search does find a plain key, without which the negative results below would
    // prove nothing.
    ASSERT_TRUE(plainCopyFound(key));
    LibraryStore store = LibraryStore::openFile(database());
    EXPECT_EQ(store.setting(settings::kAblyKey), key);
    // Replacing the row is not enough: the old text also has to be gone from freed pages and from
    // the log.
    EXPECT_FALSE(plainCopyFound(key));
    store.close();
    EXPECT_THAT(cli("SELECT value FROM settings WHERE key='ably_key';"), StartsWith("protected:1:"));
}

TEST_F(CredentialTest, APlainKeyThatCannotBeProtectedYetStillOpensAndIsProtectedLater) {
    const std::string key = "legacy.Key:PlainTextFromAnOlderVersion";
    const fs::path config = folder() / "config";
    const fs::path keyFile = config / "ov.vensara/Vensara/data-protection.key";
    // Two ways to make the key file unusable, in an order that matters. The first puts a plain
    // file where the configuration folder belongs and needs that path to be free. The open at the
    // end of a case makes the folder again, and a stream opened on a folder would fail without an
    // error.
    const struct {
        const char* what;
        std::function<void()> block;
    } cases[] = {
        {"the key folder cannot be made", [&] { std::ofstream(config) << "a file"; }},
        {"a foreign key file",
         [&] {
             fs::create_directories(keyFile.parent_path());
             std::ofstream(keyFile) << "not a key";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(database());
        cli(kVersion5 + "INSERT INTO settings VALUES ('ably_key','" + key + "');");
        c.block();
        {
            // Opening has to work although the key cannot be protected: the plain value stays
            // readable, but a new one is refused and not stored plain. The block closes the store
            // before the tool reads the row.
            LibraryStore store = LibraryStore::openFile(database());
            EXPECT_EQ(store.setting(settings::kAblyKey), key);
            EXPECT_THAT(messageOf<StateError>([&] { store.setSetting(settings::kAblyKey, "new:key"); }),
                        StartsWith("Could not protect the key."));
        }
        EXPECT_EQ(cli("SELECT value FROM settings WHERE key='ably_key';"), key + "\n");
        fs::remove_all(config);
        // With the obstacle gone, this open protects the row that had stayed plain. The temporary
        // store is closed at the end of the statement, before the search.
        EXPECT_EQ(LibraryStore::openFile(database()).setting(settings::kAblyKey), key);
        EXPECT_FALSE(plainCopyFound(key));
    }
}

TEST_F(CredentialTest, AValueThatCannotBeUnprotectedIsNoKey) {
    LibraryStore store = LibraryStore::openFile(database());
    store.setSetting(settings::kAblyKey, "real:key");
    std::string stored = cli("SELECT value FROM settings WHERE key='ably_key';");
    stored.pop_back();
    // Changes one character near the end to a different digit, whatever it was, so the value keeps
    // its prefix and length but is no longer the one that was stored.
    stored[stored.size() - 3] = stored[stored.size() - 3] == '0' ? '1' : '0';
    for (const std::string& value : {stored, std::string("protected:1:"), std::string("protected:1:zz"),
                                     std::string("protected:1:abc")}) {
        SCOPED_TRACE(value);
        cli("UPDATE settings SET value='" + value + "' WHERE key='ably_key';");
        EXPECT_EQ(store.setting(settings::kAblyKey), std::nullopt);
    }
    // A key file that was lost makes every protected value unreadable, never wrong.
    store.setSetting(settings::kAblyKey, "real:key");
    // The store stays open, so the key file has to be consulted when a value is read and not
    // remembered from an earlier call.
    fs::remove(folder() / "config/ov.vensara/Vensara/data-protection.key");
    EXPECT_EQ(store.setting(settings::kAblyKey), std::nullopt);
}

TEST(NewId, IsMicrosecondsAndASecureRandomNumber) {
    // Ids made in a quick loop can share a microsecond, so the random part has to keep them apart.
    // The set drops duplicates, and its size of 1000 at the end shows there were none.
    std::set<std::string> ids;
    const auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newId();
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(id, parts, std::regex("([0-9]+)_([0-9]+)"))) << id;
        EXPECT_GE(std::stoll(parts[1]), before);
        EXPECT_LE(std::stoull(parts[2]), 4294967295ull);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
}

} // namespace
} // namespace vensara
