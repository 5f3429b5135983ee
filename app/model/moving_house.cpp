#include "moving_house.h"

#include "json_read.h"
#include "json_text.h"
#include "library_store.h"
#include "settings_keys.h"
#include "song_validation.h"
#include "utf8_path.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace vensara {
namespace {

namespace fs = std::filesystem;

// The files in which SQLite keeps committed rows that the database file itself may not hold yet.
constexpr std::array<std::string_view, 2> kSideSuffixes = {"-wal", "-journal"};

// A copy is assembled here and moved into place only when complete; a name no earlier version used.
constexpr std::string_view kStagingFolderName = ".moving-house";

constexpr std::string_view kPreferencePrefix = "quorvel.";
constexpr std::string_view kTimeline = "legacy timeline";

fs::path named(const fs::path& folder, std::string_view name) {
    return folder / platform::pathFromUtf8(name);
}

bool holds(const fs::path& folder, std::string_view name) {
    std::error_code error;
    return fs::exists(named(folder, name), error);
}

bool holdsLibrary(const fs::path& folder) {
    return holds(folder, LibraryStore::kFileName) || holds(folder, kEarlierLibraryFileName);
}

[[noreturn]] void moveFailure(std::string_view what, const fs::path& path, const std::error_code& error) {
    throw StateError(std::string(what) + " " + platform::utf8FromPath(path) + ": " + error.message());
}

// Renames the database with its side files, the database last: until it has its new name the move is not
// done, and repeating it finds the side files already in place.
void renameEarlierLibrary(const fs::path& folder) {
    for (const std::string_view suffix : kSideSuffixes) {
        const fs::path side = named(folder, std::string(kEarlierLibraryFileName) + std::string(suffix));
        std::error_code error;
        if (fs::exists(side, error)) {
            fs::rename(side, named(folder, std::string(LibraryStore::kFileName) + std::string(suffix)),
                       error);
            if (error) {
                moveFailure("Could not rename", side, error);
            }
        }
    }
    std::error_code error;
    fs::rename(named(folder, kEarlierLibraryFileName), named(folder, LibraryStore::kFileName), error);
    if (error) {
        moveFailure("Could not rename", named(folder, kEarlierLibraryFileName), error);
    }
}

// Where a file of the earlier folder lands: its "lunt.sqlite3" and side files take the current name, unless
// the folder also holds a "library.sqlite3", which is then the library and wins.
fs::path landingPath(const fs::path& relative, bool renameEarlier) {
    if (renameEarlier && !relative.has_parent_path()) {
        const std::string name = platform::utf8FromPath(relative);
        if (name.starts_with(kEarlierLibraryFileName)) {
            const std::string_view suffix = std::string_view(name).substr(kEarlierLibraryFileName.size());
            if (suffix.empty() ||
                std::find(kSideSuffixes.begin(), kSideSuffixes.end(), suffix) != kSideSuffixes.end()) {
                return platform::pathFromUtf8(std::string(LibraryStore::kFileName) + std::string(suffix));
            }
        }
    }
    return relative;
}

struct StagedEntry {
    fs::path relative;
    bool folder = false;
};

// Copies every folder and file below the earlier folder into the staging folder; links and special files
// are left out. Gives what was staged, in listing order.
std::vector<StagedEntry> stageCopy(const fs::path& earlier, const fs::path& staging) {
    const bool renameEarlier = !holds(earlier, LibraryStore::kFileName);
    std::vector<StagedEntry> staged;
    std::error_code error;
    fs::recursive_directory_iterator it(earlier, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            break;
        }
        const fs::path relative = it->path().lexically_relative(earlier);
        if (fs::is_directory(status)) {
            fs::create_directories(staging / relative, error);
            staged.push_back({relative, true});
        } else if (fs::is_regular_file(status)) {
            const fs::path landing = landingPath(relative, renameEarlier);
            fs::create_directories((staging / landing).parent_path(), error);
            if (!error) {
                fs::copy_file(it->path(), staging / landing, fs::copy_options::overwrite_existing, error);
            }
            staged.push_back({landing, false});
        }
        if (error) {
            moveFailure("Could not copy", it->path(), error);
        }
    }
    if (error) {
        moveFailure("Could not read", earlier, error);
    }
    return staged;
}

bool isLibraryFile(const fs::path& relative) {
    return relative == platform::pathFromUtf8(LibraryStore::kFileName);
}

// Moves the staged entries into the support folder, the library file last.
void placeStaged(const std::vector<StagedEntry>& staged, const fs::path& staging, const fs::path& folder) {
    std::vector<StagedEntry> ordered = staged;
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const StagedEntry& entry) { return !isLibraryFile(entry.relative); });
    for (const StagedEntry& entry : ordered) {
        const fs::path target = folder / entry.relative;
        std::error_code error;
        if (entry.folder) {
            fs::create_directories(target, error);
        } else {
            fs::rename(staging / entry.relative, target, error);
        }
        if (error) {
            moveFailure("Could not move the earlier library into", target, error);
        }
    }
}

void copyEarlierInstallation(const fs::path& earlier, const fs::path& folder) {
    const fs::path staging = named(folder, kStagingFolderName);
    std::error_code error;
    fs::remove_all(staging, error); // what an interrupted attempt left
    if (!error) {
        fs::create_directories(staging, error);
    }
    if (error) {
        moveFailure("Could not prepare the folder", staging, error);
    }
    try {
        placeStaged(stageCopy(earlier, staging), staging, folder);
    } catch (const StateError&) {
        fs::remove_all(staging, error); // the failure itself is the one to report
        throw;
    }
    fs::remove_all(staging, error);
    if (error) {
        moveFailure("Could not remove the folder", staging, error);
    }
}

Json readPreferenceFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw FormatError("The earlier preferences could not be read.");
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json map = json::parse(text, "The earlier preference file");
    if (!map.is_object()) {
        throw FormatError("The earlier preference file is not a JSON object.");
    }
    return map;
}

const Json* preference(const Json& map, std::string_view key) {
    return json::find(map, std::string(kPreferencePrefix) + std::string(key));
}

// The old timeline as the song "Imported timeline"; out-of-range tempo and length are brought into range.
Song legacySong(std::string_view text, std::int64_t bpm, bool metronome, std::string setlistId) {
    const Json value = json::parse(text, "The legacy timeline");
    const Json& map = json::requireObject(value, kTimeline);
    const Ms duration =
        std::clamp<Ms>(json::requireInteger(map, "duration", kTimeline), 1000, kMaxTimelineMs);
    const Json* list = json::optionalList(map, "cues", kTimeline);
    if (!list) {
        throw ArgumentError(std::string(kTimeline) + " \"cues\" is missing");
    }
    std::vector<Cue> cues;
    cues.reserve(list->size());
    for (const Json& cue : *list) {
        cues.push_back(Cue::fromJson(cue));
    }
    Song song;
    song.id = newId();
    song.setlistId = std::move(setlistId);
    song.name = "Imported timeline";
    song.chosenDuration = duration;
    song.bpm = static_cast<int>(std::clamp<std::int64_t>(bpm, 20, 300));
    song.metronome = metronome;
    song.cues = CueList(std::move(cues));
    song.duration = timelineDuration(song.cues, duration);
    return song;
}

} // namespace

void bringLibraryAcross(const fs::path& supportFolder, const std::optional<fs::path>& roamingFolder) {
    if (holds(supportFolder, LibraryStore::kFileName)) {
        return;
    }
    if (holds(supportFolder, kEarlierLibraryFileName)) {
        renameEarlierLibrary(supportFolder);
        return;
    }
    if (!roamingFolder || roamingFolder->empty()) {
        return;
    }
    for (const std::string_view name : {"vensara", "pardove"}) {
        const fs::path earlier = *roamingFolder / "ov.lunt" / name;
        std::error_code error;
        if (fs::is_directory(earlier, error) && holdsLibrary(earlier)) {
            fs::create_directories(supportFolder, error);
            if (error) {
                moveFailure("Could not create the folder", supportFolder, error);
            }
            copyEarlierInstallation(earlier, supportFolder);
            return;
        }
    }
}

LegacyPreferences readLegacyPreferences(const fs::path& supportFolder) {
    const fs::path file = named(supportFolder, kLegacyPreferencesFileName);
    std::error_code error;
    if (!fs::exists(file, error)) {
        return {};
    }
    const Json map = readPreferenceFile(file);
    LegacyPreferences preferences;
    if (const Json* timeline = preference(map, "sequence.v1")) {
        if (!timeline->is_string()) {
            throw FormatError("The legacy timeline is not text.");
        }
        preferences.timeline = timeline->get<std::string>();
    }
    if (const Json* bpm = preference(map, "metronome.bpm")) {
        if (!bpm->is_number_integer()) {
            throw FormatError("The legacy tempo is not a whole number.");
        }
        // Brought into range with the song; only a value beyond 64 bits needs care here.
        preferences.bpm = bpm->is_number_unsigned()
                              ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                    bpm->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                              : bpm->get<std::int64_t>();
    }
    if (const Json* enabled = preference(map, "metronome.enabled")) {
        if (!enabled->is_boolean()) {
            throw FormatError("The legacy click setting is not true or false.");
        }
        preferences.metronome = enabled->get<bool>();
    }
    return preferences;
}

void importLegacyPreferences(LibraryStore& store, const fs::path& supportFolder) {
    if (store.setting(settings::kLegacyImported) == "1") {
        return;
    }
    LegacyPreferences preferences;
    try {
        preferences = readLegacyPreferences(supportFolder);
        store.importLegacy(preferences.timeline, preferences.bpm, preferences.metronome);
    } catch (const FormatError&) {
        // The old data cannot become a song. Refusing to open would lock the user out of the library over
        // data that no edit of theirs can mend; it stays untouched in its own file instead.
    } catch (const ArgumentError&) {
        // A value of the wrong type within the old timeline: the same.
    }
}

void LibraryStore::importLegacy(const std::optional<std::string>& timeline, std::int64_t bpm,
                                bool metronome) {
    if (storedSetting(settings::kLegacyImported) == "1") {
        return;
    }
    m_saved.reset();
    const std::string setlistId = newId();
    std::optional<Song> song;
    CueTexts cueTexts;
    if (timeline) {
        song = legacySong(*timeline, bpm, metronome, setlistId);
        cueTexts = validateSong(*song);
    }
    transaction([&] {
        if (song) {
            m_db.prepare(
                    "INSERT INTO setlists VALUES (?,?,(SELECT COALESCE(MAX(ordinal),-1)+1 FROM setlists))")
                .bindAll(setlistId, std::string_view("Imported collection"))
                .step();
            insertSong(*song);
            writeSong(*song, cueTexts);
        }
        storeSetting(settings::kLegacyImported, "1");
    });
}

} // namespace vensara
