// The library's collections and songs.

#include "library_store.h"

#include "song_rows.h"
#include "song_validation.h"

#include <algorithm>
#include <set>

namespace vensara {

std::vector<Setlist> LibraryStore::setlists() {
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
    m_db.prepare("DELETE FROM setlists WHERE id=?").bindAll(setlistId).step();
}

std::vector<Song> LibraryStore::songs(std::string_view setlistId) {
    SqliteStatement query = m_db.prepare("SELECT * FROM songs WHERE setlist_id=? ORDER BY ordinal,id");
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
    Song song;
    song.id = newId();
    song.name = validName(name);
    song.setlistId = std::string(setlistId);
    insertSong(song);
    return song;
}

void LibraryStore::renameSong(std::string_view songId, std::string_view name) {
    const std::string trimmed = validName(name);
    m_db.prepare("UPDATE songs SET name=? WHERE id=?").bindAll(trimmed, songId).step();
}

void LibraryStore::deleteSong(std::string_view songId) {
    m_db.prepare("DELETE FROM songs WHERE id=?").bindAll(songId).step();
}

void LibraryStore::reorderSongs(std::string_view setlistId, const std::vector<std::string>& songIds) {
    std::set<std::string> present;
    for (const Song& song : songs(setlistId)) {
        present.insert(song.id);
    }
    const std::set<std::string> named(songIds.begin(), songIds.end());
    if (songIds.size() != present.size() || named.size() != songIds.size() || named != present) {
        throw ArgumentError("Invalid song order");
    }
    transaction([&] {
        SqliteStatement update = m_db.prepare("UPDATE songs SET ordinal=? WHERE id=? AND setlist_id=?");
        for (std::size_t i = 0; i < songIds.size(); ++i) {
            update.reset();
            update.bindAll(static_cast<std::int64_t>(i), songIds[i], setlistId).step();
        }
    });
}

void LibraryStore::saveSong(const Song& song) {
    const Ms chosen = song.chosenDuration.value_or(song.duration);
    const Ms length = timelineDuration(song.cues, chosen);
    Song normalised = song.copyWith(
        {.duration = length, .chosenDuration = chosen, .position = std::clamp<Ms>(song.position, 0, length)});
    const std::vector<std::string> cueTexts = validateSong(normalised);
    transaction([&] {
        SqliteStatement exists = m_db.prepare("SELECT id FROM songs WHERE id=?");
        exists.bind(1, normalised.id);
        if (!exists.step()) {
            throw StateError("This song no longer exists.");
        }
        writeSong(normalised, cueTexts);
    });
}

void LibraryStore::insertSong(const Song& song) {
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

void LibraryStore::writeSong(const Song& song, const std::vector<std::string>& cueTexts) {
    const std::string name = validName(song.name);
    m_db.prepare(
            "UPDATE songs SET name=?,duration=?,chosen_duration=?,bpm=?,metronome=?,youtube_url=?,position=?,"
            "lanes=?,beats_per_bar=?,beat_unit=?,metronome_volume=? WHERE id=?")
        .bindAll(name, song.duration, song.chosenDuration.value_or(song.duration), song.bpm,
                 song.metronome ? 1 : 0, std::string_view(), song.position, lanesText(song.lanes),
                 song.beatsPerBar, song.beatUnit, song.metronomeVolume, song.id)
        .step();
    m_db.prepare("DELETE FROM cues WHERE song_id=?").bindAll(song.id).step();
    SqliteStatement insert = m_db.prepare("INSERT INTO cues VALUES (?,?,?,?)");
    auto text = cueTexts.begin();
    for (const Cue& cue : song.cues) {
        insert.reset();
        insert.bindAll(song.id, cue.id(), cue.timeMs(), *text++).step();
    }
}

} // namespace vensara
