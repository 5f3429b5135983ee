// The schema of the library database and the steps that bring an older file to the current version.

#include "library_store.h"

#include "song_rows.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vensara {
namespace {

struct UpgradeStep {
    int version; // the version the file has after the step
    std::vector<std::string_view> statements;
};

// Step 3 is not a list of statements: it rewrites every song's length from its cues.
constexpr int kLengthsStep = 3;

const std::array<UpgradeStep, 5> kUpgradeSteps{{
    {1,
     {"CREATE TABLE setlists (id TEXT PRIMARY KEY, name TEXT NOT NULL, ordinal INTEGER NOT NULL)",
      "CREATE TABLE songs (id TEXT PRIMARY KEY, setlist_id TEXT NOT NULL REFERENCES setlists(id) ON DELETE "
      "CASCADE, "
      "name TEXT NOT NULL, ordinal INTEGER NOT NULL, duration INTEGER NOT NULL, bpm INTEGER NOT NULL, "
      "metronome "
      "INTEGER NOT NULL, youtube_url TEXT NOT NULL, position INTEGER NOT NULL)",
      "CREATE TABLE cues (song_id TEXT NOT NULL REFERENCES songs(id) ON DELETE CASCADE, id TEXT NOT NULL, "
      "time_ms "
      "INTEGER NOT NULL, data TEXT NOT NULL, PRIMARY KEY(song_id,id))",
      "CREATE INDEX songs_by_setlist ON songs(setlist_id,ordinal)",
      "CREATE INDEX cues_by_song ON cues(song_id,time_ms)",
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)", "PRAGMA user_version = 1"}},
    {2, {"ALTER TABLE songs ADD COLUMN lanes TEXT NOT NULL DEFAULT '[]'", "PRAGMA user_version = 2"}},
    {kLengthsStep, {"PRAGMA user_version = 3"}},
    {4,
     {"ALTER TABLE songs ADD COLUMN beats_per_bar INTEGER NOT NULL DEFAULT 4",
      "ALTER TABLE songs ADD COLUMN beat_unit INTEGER NOT NULL DEFAULT 4",
      "ALTER TABLE songs ADD COLUMN metronome_volume REAL NOT NULL DEFAULT 0.6", "PRAGMA user_version=4"}},
    {5,
     {"ALTER TABLE songs ADD COLUMN chosen_duration INTEGER NOT NULL DEFAULT 0",
      "UPDATE songs SET chosen_duration=duration", "PRAGMA user_version=5"}},
}};

} // namespace

void LibraryStore::upgradeFrom(int version) {
    for (const UpgradeStep& step : kUpgradeSteps) {
        if (version >= step.version) {
            continue;
        }
        // Each step commits by itself, so the version in the file always names the last completed step.
        transaction([&] {
            if (step.version == kLengthsStep) {
                rewriteLengths();
            }
            for (const std::string_view statement : step.statements) {
                m_db.execute(statement);
            }
        });
    }
}

void LibraryStore::rewriteLengths() {
    std::vector<std::string> ids;
    {
        SqliteStatement query = m_db.prepare("SELECT id FROM songs");
        while (query.step()) {
            ids.emplace_back(query.text(0));
        }
    }
    SqliteStatement select = m_db.prepare("SELECT * FROM songs WHERE id=?");
    SqliteStatement update = m_db.prepare("UPDATE songs SET duration=?,position=? WHERE id=?");
    const SongColumns columns = SongColumns::of(select);
    for (const std::string& id : ids) {
        select.reset();
        select.bind(1, id);
        if (!select.step()) {
            continue;
        }
        Song song;
        try {
            song = readSong(m_db, select, columns, true);
        } catch (const SqliteError&) {
            throw;
        } catch (const VensaraError&) {
            // A row that does not read keeps its stored values: one damaged song must not keep the whole
            // library from ever opening. It reports its fault when it is opened itself.
            continue;
        }
        const Ms length = timelineDuration(song.cues);
        update.reset();
        update.bindAll(length, std::clamp<Ms>(song.position, 0, length), id).step();
    }
}

} // namespace vensara
