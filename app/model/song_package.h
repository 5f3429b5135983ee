#pragma once

#include "audio_store.h"
#include "sequence.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Song packages: one zip file that carries a song with its cues, lanes and audio from one library to
// another. The entries are "audio/<id>.bin", one per packed audio file, then "song.json"; all deflated at
// level 1.
namespace vensara {

class LibraryStore;

// What packing gave.
struct PackedSong {
    std::int64_t assets = 0;          // the number of packed audio files
    std::vector<std::string> missing; // the names of the cues whose audio file was not found, in cue order
};

// How much an import may read and unpack; a package beyond them is refused before anything is unpacked,
// and an entry that unpacks to more than it declares is refused as soon as it does.
struct PackageLimits {
    std::uint64_t packageBytes = 2ull << 30;      // the package file
    std::uint64_t entryBytes = 256ull << 20;      // one audio file, as the audio store takes them
    std::uint64_t descriptionBytes = 32ull << 20; // "song.json"
    std::uint64_t unpackedBytes = 2ull << 30;     // all that the import writes
    std::uint64_t entries = 10000;                // the archive's entries
    std::uint64_t directoryBytes = 4ull << 20;    // the archive's list of its entries
};

// The format that this version writes and the newest it reads.
inline constexpr std::int64_t kPackageFormat = 1;

// Writes the package of the song, which must carry its cues, to `target`. The audio files are streamed in,
// never held whole; the package is written beside the target under a temporary name and renamed over it
// only when complete, so a failure leaves any earlier file at `target` as it was. A missing audio file is
// no failure but a name in `missing`; an invalid audio id is the audio store's format error.
PackedSong packSong(const Song& song, const AudioStore& audio, const std::filesystem::path& target);

// Imports the package at `package` as a new song at the end of the collection and gives that song as
// stored. The song and every packed audio file get new ids; the cues keep theirs. The description, the
// sizes and the song are checked before anything is written; the audio is then streamed into the audio
// store, where content that fails its CRC or outgrows its stated size shows, and the song with its cues is
// written in one transaction. A failure at any point removes the audio files already written. Entry names
// are only looked up, never used as paths.
Song unpackSong(const std::filesystem::path& package, LibraryStore& library, std::string_view setlistId,
                const AudioStore& audio, const PackageLimits& limits = {});

} // namespace vensara
