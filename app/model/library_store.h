#pragma once

#include "sequence.h"
#include "settings_reader.h"
#include "song_validation.h"
#include "sqlite_connection.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// One collection as the library lists it.
struct Setlist {
    std::string id;
    std::string name;
    std::int64_t count = 0; // its songs
    Ms duration = 0;        // the sum of its songs' timeline lengths

    bool operator==(const Setlist&) const = default;
};

// A new identifier for collections, songs, cues and audio files: microseconds since the epoch, "_", and a
// secure random number below 2^32, both in decimal.
std::string newId();

// The song with its timeline length and playhead as saving stores them: the chosen length (its duration when
// it has none), the length that its cues and that chosen length give, and the playhead within it.
Song normalisedForSaving(const Song& song);

// The one gateway to the library database. Every call is synchronous; every value reaches SQL through a
// bound parameter; every multi-statement write runs in one transaction.
class LibraryStore {
public:
    static constexpr int kSchemaVersion = 5;
    static constexpr std::string_view kFileName = "library.sqlite3";

    // Opens the library in the application-support folder, creating the folder and the database as needed.
    static LibraryStore open();
    // Opens the database file (created when missing), refuses one of a newer schema without writing to it,
    // and runs the missing upgrade steps, each in its own transaction.
    static LibraryStore openFile(const std::filesystem::path& file);
    // The database file, for a second connection of another thread.
    const std::filesystem::path& file() const { return m_file; }

    LibraryStore(LibraryStore&&) noexcept = default;
    LibraryStore& operator=(LibraryStore&&) noexcept = default;

    // Runs the action as one write transaction: rolled back, and the action's own error passed on unchanged,
    // when the action or the commit throws.
    void transaction(const std::function<void()>& action);
    void close();

    std::vector<Setlist> setlists();
    // The new collection's id; it goes to the end of the list.
    std::string createSetlist(std::string_view name);
    void renameSetlist(std::string_view setlistId, std::string_view name);
    // Its songs and their cues go with it.
    void deleteSetlist(std::string_view setlistId);

    // The collection's songs in order, without their cues.
    std::vector<Song> songs(std::string_view setlistId);
    // The song with its cues; a state error "No element" when there is none.
    Song song(std::string_view songId);
    // A new empty song at the end of the collection.
    Song createSong(std::string_view setlistId, std::string_view name);
    void renameSong(std::string_view songId, std::string_view name);
    void deleteSong(std::string_view songId);
    // Numbers the collection's songs 0, 1, ... in the given order, which must name each of them once.
    void reorderSongs(std::string_view setlistId, const std::vector<std::string>& songIds);
    // Normalises the song's lengths and playhead, checks it and writes it with all its cues. Saving again the
    // song saved last writes only the rows of the cues that changed, with the same result.
    void saveSong(const Song& song);
    // Normalises and checks the song as saveSong does, then adds it with its cues at the end of its
    // collection in one transaction. Gives the song as stored.
    Song addSong(const Song& song);

    // Imports, once, the earliest versions' single timeline (JSON text) with its tempo and click as the song
    // "Imported timeline" of a new collection "Imported collection" at the end of the list, and then sets
    // `legacy_imported` to "1"; without a timeline only the flag is set. Does nothing once the flag is
    // "1". A timeline that does not read or check is a format or argument error, and nothing is written.
    void importLegacy(const std::optional<std::string>& timeline, std::int64_t bpm, bool metronome);

    // The text under the key; `ably_key` is stored protected for the user and read back as typed (none when
    // it cannot be unprotected).
    std::optional<std::string> setting(std::string_view key);
    void setSetting(std::string_view key, std::string_view value);

private:
    explicit LibraryStore(SqliteConnection db);

    void upgradeFrom(int version);
    void rewriteLengths();
    void protectPlainCredential();
    std::optional<std::string> storedSetting(std::string_view key);
    void storeSetting(std::string_view key, std::string_view value);
    void insertSong(const Song& song);
    // Writes the song row and gives the song the cue rows of its cues with the given texts (those of
    // validateSong). Only the rows of cues not in `stored`, the cues whose rows the song has, are written;
    // without it every row is replaced.
    void writeSong(const Song& song, const CueTexts& cueTexts, const CueList* stored = nullptr);
    // The number that changes whenever another connection has committed to the file.
    std::int64_t dataVersion();

    // The cue rows of the song saved last, as that save wrote them, while nothing else can have changed them:
    // every other write of songs forgets it, and so does a save that fails.
    struct SavedCues {
        std::string songId;
        CueList cues; // keeps the cues alive, and with them the keys of `texts`
        CueTexts texts;
        std::int64_t dataVersion = 0;
    };

    SqliteConnection m_db;
    std::filesystem::path m_file;
    std::optional<SavedCues> m_saved;
};

// The library's settings as a reader; without a library every key is missing.
SettingsReader settingsOf(LibraryStore* library);

} // namespace vensara
