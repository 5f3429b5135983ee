// Ratios of the library store's two hot paths against plain SQLite on the same data, measured in one run:
// saving a 5,000-cue song against a bare prepared insert of the same rows in one transaction, and opening a
// library of 500 songs and listing them against the sqlite3 command-line tool selecting the same rows.
// saveSong, when every cue row is to be written, replaces them, so it is measured against two floors:
// inserting into an emptied table, and deleting the old rows and inserting in one transaction, which is the
// least any rewrite does.

#include "bench_rounds.h"
#include "library_store.h"
#include "sqlite_transaction.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace vensara;
using namespace vensara::bench;
namespace fs = std::filesystem;
Song songWithCues(Song song, int count) {
    std::vector<Cue> cues;
    cues.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CueData d;
        d.id = "cue-" + std::to_string(i);
        d.timeMs = static_cast<Ms>(i) * 600;
        switch (i % 4) {
        case 0:
            d.kind = EventKind::noteOn;
            d.name = "Pad on";
            d.messages = {{EventKind::noteOn, 1, 60, 100}, {EventKind::controlChange, 2, 7, 90}};
            break;
        case 1:
            d.kind = EventKind::lyric;
            d.name = "and the night goes on and on";
            d.durationMs = 500;
            break;
        case 2:
            d.kind = EventKind::note;
            d.name = "Marker";
            d.note = "watch the drummer";
            break;
        default:
            d.kind = EventKind::programChange;
            d.name = "Patch";
            d.number = i % 128;
            break;
        }
        cues.push_back(Cue(std::move(d)));
    }
    song.cues = CueList(std::move(cues));
    return song;
}

// A connection to the file with the settings that the store gives its own.
SqliteConnection connectionLikeTheStore(const fs::path& file) {
    SqliteConnection db = SqliteConnection::open(SqliteApi::load(), file);
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA busy_timeout = 3000",
                               "PRAGMA journal_mode = WAL", "PRAGMA secure_delete = ON"}) {
        db.execute(pragma);
    }
    return db;
}

void benchSaveSong(const fs::path& folder) {
    const fs::path ourFile = folder / "save.sqlite3";
    const fs::path floorFile = folder / "floor.sqlite3";
    Song song;
    {
        LibraryStore store = LibraryStore::openFile(ourFile);
        song = songWithCues(store.createSong(store.createSetlist("Bench"), "Big song"), 5000);
        store.saveSong(song);
    }
    // The floor works on a copy of the file as the store left it: the same song row, cue rows and indexes.
    fs::copy_file(ourFile, floorFile);
    LibraryStore store = LibraryStore::openFile(ourFile);
    SqliteConnection floor = connectionLikeTheStore(floorFile);
    std::vector<std::string> texts;
    for (const Cue& cue : song.cues) {
        texts.push_back(cue.toJson().dump());
    }
    const auto insertRows = [&] {
        SqliteStatement insert = floor.prepare("INSERT INTO cues VALUES (?,?,?,?)");
        std::size_t i = 0;
        for (const Cue& cue : song.cues) {
            insert.reset();
            insert.bindAll(song.id, cue.id(), cue.timeMs(), texts[i++]).step();
        }
    };
    const auto deleteRows = [&] {
        floor.prepare("DELETE FROM cues WHERE song_id=?").bindAll(song.id).step();
    };

    // Every timed write starts on an emptied write-ahead log: each writes the same pages, and a checkpoint,
    // which copies them into the file every few writes, would otherwise land in some runs and not in others.
    // The checkpoints run on connections of their own, so that the writers' page caches fare alike.
    SqliteConnection ourCheckpoints = SqliteConnection::open(SqliteApi::load(), ourFile);
    SqliteConnection floorCheckpoints = SqliteConnection::open(SqliteApi::load(), floorFile);
    const auto checkpoint = [](SqliteConnection& db) { db.execute("PRAGMA wal_checkpoint(RESTART)"); };

    std::vector<Contender> contenders{
        // Any other write of the song makes the store forget the rows it saved, so each run writes them all.
        {[&] {
             store.renameSong(song.id, song.name);
             checkpoint(ourCheckpoints);
         },
         [&] { store.saveSong(song); },
         {}},
        // The floor: the same rows, already encoded, through one prepared insert in one transaction, into a
        // table emptied of them beforehand.
        {[&] {
             deleteRows();
             checkpoint(floorCheckpoints);
         },
         [&] {
             SqliteTransaction transaction(floor);
             insertRows();
             transaction.commit();
         },
         {}},
        // The least that any rewrite of the rows does: the store's delete and the bare insert, in one
        // transaction.
        {[&] { checkpoint(floorCheckpoints); },
         [&] {
             SqliteTransaction transaction(floor);
             deleteRows();
             insertRows();
             transaction.commit();
         },
         {}},
    };
    const std::vector<double> medians = medianSeconds(contenders);
    reportRatio("saveSong 5,000 cues / bare insert of the rows", medians[0], medians[1], 1.5);
    reportRatio("saveSong 5,000 cues / delete + bare insert of the rows", medians[0], medians[2], 1.5);
}

void runCli(const fs::path& file, const std::string& sql) {
    const std::string path = file.string();
    const char* argv[] = {"sqlite3", "-batch", path.c_str(), sql.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::fprintf(stderr, "store_bench: could not start sqlite3\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
}

void benchOpenAndList(const fs::path& folder) {
    const fs::path file = folder / "library.sqlite3";
    {
        LibraryStore store = LibraryStore::openFile(file);
        for (int s = 0; s < 10; ++s) {
            const std::string setlist = store.createSetlist("Collection " + std::to_string(s));
            for (int i = 0; i < 50; ++i) {
                store.saveSong(store.createSong(setlist, "Song " + std::to_string(i)));
            }
        }
    }
    std::size_t listed = 0;
    std::vector<Contender> contenders{
        {[] {},
         [&] {
             LibraryStore store = LibraryStore::openFile(file);
             listed = 0;
             for (const Setlist& setlist : store.setlists()) {
                 listed += store.songs(setlist.id).size();
             }
             store.close();
         },
         {}},
        {[] {},
         [&] {
             runCli(file,
                    "SELECT s.id,s.name,COUNT(t.id),COALESCE(SUM(t.duration),0) FROM setlists s LEFT JOIN "
                    "songs t ON t.setlist_id=s.id GROUP BY s.id ORDER BY s.ordinal,s.id; SELECT * FROM songs "
                    "ORDER BY setlist_id,ordinal,id;");
         },
         {}},
    };
    const std::vector<double> medians = medianSeconds(contenders);
    if (listed != 500) {
        std::fprintf(stderr, "store_bench: listed %zu songs\n", listed);
        std::exit(1);
    }
    reportRatio("open 500 songs + list / sqlite3 CLI selecting them", medians[0], medians[1], 3.0);
}

} // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "vensara-store-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        return 1;
    }
    const fs::path folder = pattern;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    benchSaveSong(folder);
    benchOpenAndList(folder);
    fs::remove_all(folder);
    return 0;
}
