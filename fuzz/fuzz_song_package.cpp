// A whole song package file imported into a library in a temporary folder: its entry names, sizes, CRCs
// and the song inside. An import gives a song that reads back from the library as it was given, or fails
// with one of our errors and leaves no new song and no new audio file behind.

#include "audio_store.h"
#include "errors.h"
#include "fuzz_folder.h"
#include "json_text.h"
#include "library_store.h"
#include "song_package.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

using namespace vensara;
namespace fs = std::filesystem;

// Small bounds, so that a run spends its time in the reader rather than in writing large files; the checks
// against them are the same as against the real ones.
constexpr PackageLimits kLimits{
    .packageBytes = 1 << 20,
    .entryBytes = 256 << 10,
    .descriptionBytes = 256 << 10,
    .unpackedBytes = 512 << 10,
    .entries = 64,
    .directoryBytes = 16 << 10,
};

struct Library {
    fs::path folder = fuzz::processFolder() / "support";
    fs::path package = fuzz::processFolder() / "song.lunt";
    LibraryStore store = LibraryStore::openFile((fs::create_directories(folder), folder / "library.sqlite3"));
    AudioStore audio{folder};
    fs::path audioFolder = fs::path(audio.reserve().path).parent_path();
    std::string setlistId = store.createSetlist("Imports");
};

Library& library() {
    static Library one;
    return one;
}

std::string storedText(const Song& song) {
    return json::dump(song.toJson());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Library& lib = library();
    fuzz::writeFile(lib.package, data, size);
    const std::size_t songsBefore = lib.store.songs(lib.setlistId).size();
    const auto filesBefore = fuzz::fileNames(lib.audioFolder);
    std::optional<Song> song;
    try {
        song = unpackSong(lib.package, lib.store, lib.setlistId, lib.audio, kLimits);
    } catch (const VensaraError& error) {
        if (lib.store.songs(lib.setlistId).size() != songsBefore) {
            fuzz::fail(std::string("a failed import left a song: ") + error.what());
        }
        if (fuzz::fileNames(lib.audioFolder) != filesBefore) {
            fuzz::fail(std::string("a failed import left an audio file: ") + error.what());
        }
        return 0;
    }
    if (storedText(lib.store.song(song->id)) != storedText(*song)) {
        fuzz::fail("an imported song reads back from the library as another song");
    }
    // The library stays as small as it began, so that every run imports into the same state. A package
    // may carry audio files that none of its cues names; they come in too, and go here with the rest.
    lib.store.deleteSong(song->id);
    for (const std::string& name : fuzz::fileNames(lib.audioFolder)) {
        if (!std::binary_search(filesBefore.begin(), filesBefore.end(), name)) {
            fs::remove(lib.audioFolder / name);
        }
    }
    return 0;
}
