// The library's collections and songs.

#include "library_store.h"

#include "song_rows.h"
#include "song_validation.h"

#include <set>
#include <unordered_set>
#include <utility>

namespace vensara {

// Reads and writes the setlist, song and cue rows through m_db, mostly one prepared statement per
// call. Saving is the long path: saveSong normalises and validates, then inside one transaction
// checks that the song exists and lets writeSong update its row and cues. On success it keeps the
// cues and their texts in m_saved, so that the next save of the same song can skip unchanged rows.
// The other methods that write songs clear m_saved before they touch the database.
std::vector<Setlist> LibraryStore::setlists() {
    // The LEFT JOIN keeps a collection without songs: COUNT(t.id) skips its null row and gives 0,
    // and COALESCE turns its null sum into 0.
    SqliteStatement query = m_db.prepare(
        "SELECT s.id,s.name,COUNT(t.id) AS count,COALESCE(SUM(t.duration),0) AS duration FROM setlists "
        "s LEFT JOIN songs t ON t.setlist_id=s.id GROUP BY s.id ORDER BY s.ordinal,s.id");
    std::vector<Setlist> result;
    while (query.step()) {
        result.push_back(
            {std::string(query.text(0)), std::string(query.text(1)), query.integer(2), query.integer(3)});
    }
    return result;
}

std::string LibraryStore::createSetlist(std::string_view name) {
    std::string id = newId();
    const std::string trimmed = validName(name);
    // COALESCE gives -1 for an empty table, so the first collection gets ordinal 0; after ordinals
    // 0, 1 and 4 the next is 5. Gaps do no harm, as ordinals serve only for sorting.
    m_db.prepare("INSERT INTO setlists VALUES (?,?,(SELECT COALESCE(MAX(ordinal),-1)+1 FROM setlists))")
        .bindAll(id, trimmed)
        .step();
    return id;
}

void LibraryStore::renameSetlist(std::string_view setlistId, std::string_view name) {
    const std::string trimmed = validName(name);
    m_db.prepare("UPDATE setlists SET name=? WHERE id=?").bindAll(trimmed, setlistId).step();
}

void LibraryStore::deleteSetlist(std::string_view setlistId) {
    m_saved.reset();
    // Names only the collection's row; removing its songs and cues is left to the schema.
    m_db.prepare("DELETE FROM setlists WHERE id=?").bindAll(setlistId).step();
}

std::vector<Song> LibraryStore::songs(std::string_view setlistId) {
    SqliteStatement query = m_db.prepare("SELECT * FROM songs WHERE setlist_id=? ORDER BY ordinal,id");
    // Parameters count from 1, while result columns count from 0.
    query.bind(1, setlistId);
    const SongColumns columns = SongColumns::of(query);
    std::vector<Song> result;
    while (query.step()) {
        result.push_back(readSong(m_db, query, columns, false));
    }
    return result;
}

Song LibraryStore::song(std::string_view songId) {
    SqliteStatement query = m_db.prepare("SELECT * FROM songs WHERE id=?");
    query.bind(1, songId);
    if (!query.step()) {
        throw StateError("No element");
    }
    return readSong(m_db, query, SongColumns::of(query), true);
}

Song LibraryStore::createSong(std::string_view setlistId, std::string_view name) {
    m_saved.reset();
    Song song;
    song.id = newId();
    song.name = validName(name);
    song.setlistId = std::string(setlistId);
    // A single INSERT is atomic by itself, so no transaction is opened here.
    insertSong(song);
    return song;
}

void LibraryStore::renameSong(std::string_view songId, std::string_view name) {
    m_saved.reset();
    const std::string trimmed = validName(name);
    m_db.prepare("UPDATE songs SET name=? WHERE id=?").bindAll(trimmed, songId).step();
}

void LibraryStore::deleteSong(std::string_view songId) {
    m_saved.reset();
    m_db.prepare("DELETE FROM songs WHERE id=?").bindAll(songId).step();
}

void LibraryStore::reorderSongs(std::string_view setlistId, const std::vector<std::string>& songIds) {
    m_saved.reset();
    std::set<std::string> present;
    for (const Song& song : songs(setlistId)) {
        present.insert(song.id);
    }
    const std::set<std::string> named(songIds.begin(), songIds.end());
    // With songs a and b present, [a] fails on size, [a, a] collapses to one name, and [a, c] has
    // the right counts but names a different set.
    if (songIds.size() != present.size() || named.size() != songIds.size() || named != present) {
        throw ArgumentError("Invalid song order");
    }
    transaction([&] {
        SqliteStatement update = m_db.prepare("UPDATE songs SET ordinal=? WHERE id=? AND setlist_id=?");
        for (std::size_t i = 0; i < songIds.size(); ++i) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            update.reset();
            update.bindAll(static_cast<std::int64_t>(i), songIds[i], setlistId).step();
        }
    });
}

void LibraryStore::saveSong(const Song& song) {
    const Song normalised = normalisedForSaving(song);
    // Taken out for the save and put back only when it succeeds: what a failed one left is not known.
    std::optional<SavedCues> saved = std::exchange(m_saved, std::nullopt);
    // What is remembered about another song says nothing about this song's rows.
    if (saved && saved->songId != normalised.id) {
        saved.reset();
    }
    // The move empties saved->texts, so only saved->cues and saved->dataVersion are read below.
    CueTexts cueTexts = validateSong(normalised, saved ? std::move(saved->texts) : CueTexts{});
    std::int64_t version = 0;
    transaction([&] {
        SqliteStatement exists = m_db.prepare("SELECT id FROM songs WHERE id=?");
        exists.bind(1, normalised.id);
        // Without this check the UPDATE in writeSong would match no row and pass silently.
        if (!exists.step()) {
            throw StateError("This song no longer exists.");
        }
        version = dataVersion();
        // If the last save saw version 7 and it is still 7, no other connection has committed
        // since and the remembered rows hold. With any other number writeSong gets null and
        // replaces every cue row.
        const bool rowsAsSaved = saved && saved->dataVersion == version;
        writeSong(normalised, cueTexts, rowsAsSaved ? &saved->cues : nullptr);
    });
    // Reached only after the commit. The version read inside the transaction stays valid, because
    // this connection's own commits do not change it.
    m_saved = SavedCues{normalised.id, normalised.cues, std::move(cueTexts), version};
}

void LibraryStore::insertSong(const Song& song) {
    // The collection id is bound twice, the second time for the subquery that finds the last
    // ordinal within that collection. Columns not listed here, such as lanes, are filled by
    // writeSong when addSong calls it next.
    m_db.prepare("INSERT INTO songs "
                 "(id,setlist_id,name,ordinal,duration,chosen_duration,bpm,metronome,youtube_url,"
                 "position) VALUES (?,?,?,(SELECT COALESCE(MAX(ordinal),-1)+1 FROM songs WHERE "
                 "setlist_id=?),?,?,?,?,"
                 "?,?)")
        .bindAll(song.id, song.setlistId, song.name, song.setlistId, song.duration,
                 song.chosenDuration.value_or(song.duration), song.bpm, song.metronome ? 1 : 0,
                 std::string_view(), song.position)
        .step();
}

void LibraryStore::writeSong(const Song& song, const CueTexts& cueTexts, const CueList* stored) {
    const std::string name = validName(song.name);
    m_db.prepare(
            "UPDATE songs SET name=?,duration=?,chosen_duration=?,bpm=?,metronome=?,youtube_url=?,position=?,"
            "lanes=?,beats_per_bar=?,beat_unit=?,metronome_volume=? WHERE id=?")
        .bindAll(name, song.duration, song.chosenDuration.value_or(song.duration), song.bpm,
                 song.metronome ? 1 : 0, std::string_view(), song.position, lanesText(song.lanes),
                 song.beatsPerBar, song.beatUnit, song.metronomeVolume, song.id)
        .step();
    // The row of a cue that stays was written from that very value, so it is already what a new one would be.
    std::unordered_set<const CueData*> kept;
    // Cues are matched by the address of their data, not by value. If A, B and C are stored and
    // the song now has A, an edited B and D, then A is kept, the old B and C are deleted, and the
    // new B and D are inserted below. Deleting comes first because an edited cue may carry the id
    // of the row it replaces.
    if (stored) {
        kept.reserve(stored->size());
        SqliteStatement remove = m_db.prepare("DELETE FROM cues WHERE song_id=? AND id=?");
        for (const Cue& cue : *stored) {
            if (cueTexts.contains(&cue.data())) {
                kept.insert(&cue.data());
            } else {
                remove.reset();
                remove.bindAll(song.id, cue.id()).step();
            }
        }
    } else {
        m_db.prepare("DELETE FROM cues WHERE song_id=?").bindAll(song.id).step();
    }
    SqliteStatement insert = m_db.prepare("INSERT INTO cues VALUES (?,?,?,?)");
    for (const Cue& cue : song.cues) {
        // A cue listed twice keeps its row once; its second insert fails as it does when every row is
        // written.
        if (kept.erase(&cue.data()) == 0) {
            insert.reset();
            // The texts must cover every cue of the song, so they have to come from validating
            // this same song.
            insert.bindAll(song.id, cue.id(), cue.timeMs(), cueTexts.at(&cue.data())).step();
        }
    }
}

// The number is meaningful only when compared with an earlier one from the same connection.
std::int64_t LibraryStore::dataVersion() {
    SqliteStatement query = m_db.prepare("PRAGMA data_version");
    query.step();
    return query.integer(0);
}

} // namespace vensara
