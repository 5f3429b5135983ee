#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Bringing the data of earlier installations into the current library.
namespace vensara {

class LibraryStore;

// The library file of earlier versions, and the preference store in which the earliest versions kept their
// single timeline, both in the application-support folder.
inline constexpr std::string_view kEarlierLibraryFileName = "lunt.sqlite3";
inline constexpr std::string_view kLegacyPreferencesFileName = "shared_preferences.json";

// Gives the application-support folder a library when it has none: its "lunt.sqlite3" takes the name
// "library.sqlite3", or else the first earlier installation under the roaming folder ("ov.lunt/vensara",
// then "ov.lunt/pardove") that holds a library is copied in whole; the earlier folder is left as it was.
// The database always travels with its "-wal" and "-journal" files, which hold its newest committed rows.
// A copy is staged beside the library and "library.sqlite3" appears last, so that a move that fails leaves
// no library behind: it throws a state error naming what failed, and the next call tries again.
void bringLibraryAcross(const std::filesystem::path& supportFolder,
                        const std::optional<std::filesystem::path>& roamingFolder);

// The three values of the earliest versions' preference store.
struct LegacyPreferences {
    std::optional<std::string> timeline; // "sequence.v1": the old timeline as JSON text
    std::int64_t bpm = 120;              // "metronome.bpm"
    bool metronome = false;              // "metronome.enabled"
};

// Reads "shared_preferences.json" of the folder: a JSON object whose keys carry the prefix "quorvel.". A
// missing file or key reads as its default; a file that is not a JSON object, a timeline that is not text,
// a tempo that is not a whole number or a click that is not true or false is a format error.
LegacyPreferences readLegacyPreferences(const std::filesystem::path& supportFolder);

// Imports the earliest versions' timeline once, unless `legacy_imported` says it was. A preference store or
// timeline that cannot be read is left where it is, unimported, and does not stop the library from
// opening; the next opening tries again. Database failures are passed on.
void importLegacyPreferences(LibraryStore& store, const std::filesystem::path& supportFolder);

} // namespace vensara
