#include "song_package.h"

#include "errors.h"
#include "json_read.h"
#include "json_text.h"
#include "library_store.h"
#include "song_validation.h"
#include "text.h"
#include "utf8_path.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <zip.h>

#ifdef VENSARA_ZIP_OVER_OPENSSL
#include <openssl/crypto.h>
#endif

namespace vensara {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDescriptionEntry = "song.json";
constexpr std::string_view kNotAPackage = "That file is not a Lunt song package.";
constexpr std::string_view kPackage = "package";
constexpr std::string_view kPackageSong = "package song";
// Regular file, read and write for the owner, read for the others.
constexpr zip_uint32_t kEntryMode = 0100644;
// Large enough that the archive reader and the file system are called rarely, small enough to stay a
// small part of the memory that a package may take.
constexpr std::size_t kChunkBytes = 1 << 20;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// The archive writer names its temporary file with OpenSSL's random generator, which keeps state for each
// thread until the thread ends. A worker of Qt's pool ends only as the process exits, racing OpenSSL's exit
// handler, which can lose that state for good; so the thread lets go of it once the package is written.
class RandomStateRelease {
public:
    RandomStateRelease() = default;
    RandomStateRelease(const RandomStateRelease&) = delete;
    RandomStateRelease& operator=(const RandomStateRelease&) = delete;
    ~RandomStateRelease() {
#ifdef VENSARA_ZIP_OVER_OPENSSL
        OPENSSL_thread_stop();
#endif
    }
};

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::string sizeText(std::uint64_t bytes) {
    if (bytes >= (1ull << 30) && bytes % (1ull << 30) == 0) {
        return std::to_string(bytes >> 30) + " GB";
    }
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) {
        return std::to_string(bytes >> 20) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

std::string errorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

[[noreturn]] void damaged(std::string_view reason) {
    throw FormatError("That package is damaged (" + std::string(reason) + ").");
}

// "2024-05-01T12:30:00.250Z", with three more digits when the microseconds are not zero.
std::string exportTime(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto micros = floor<microseconds>(now);
    const auto day = floor<days>(micros);
    const year_month_day date(day);
    const hh_mm_ss clock(micros - day);
    const auto fraction = clock.subseconds().count();
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                  static_cast<int>(fraction / 1000));
    std::string result = text.data();
    if (fraction % 1000 != 0) {
        std::snprintf(text.data(), text.size(), "%03d", static_cast<int>(fraction % 1000));
        result += text.data();
    }
    return result + "Z";
}

[[noreturn]] void writeFailure(zip_t* archive, const fs::path& target) {
    throw StateError("Could not write the package " + platform::utf8FromPath(target) + ": " +
                     zip_strerror(archive));
}

// Adds the entry, deflated at level 1, with its mode and time; the archive owns the source from here.
void addEntry(zip_t* archive, const std::string& name, zip_source_t* source, std::time_t time,
              const fs::path& target) {
    if (!source) {
        writeFailure(archive, target);
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        writeFailure(archive, target);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 1) != 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kEntryMode << 16) != 0 ||
        zip_file_set_mtime(archive, at, time, 0) != 0) {
        writeFailure(archive, target);
    }
}

std::uint64_t littleEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// The archive reader takes in the whole central directory at once, several times its size in memory, so
// its stated entry count and size are checked before: a small file must not take gigabytes to open. Every
// end record in the file's tail is checked, as the reader may settle on any of them; an archive without one
// is left for the reader to refuse.
void checkCentralDirectory(const fs::path& package, std::uint64_t fileSize, const PackageLimits& limits) {
    constexpr std::uint64_t kEndRecord = 22;
    constexpr std::uint64_t kLongestComment = 65535;
    std::ifstream in(package, std::ios::binary);
    const std::uint64_t tailSize = std::min(fileSize, kEndRecord + kLongestComment);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    in.seekg(static_cast<std::streamoff>(fileSize - tailSize));
    if (!in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()))) {
        return;
    }
    for (std::size_t at = tail.size() >= kEndRecord ? tail.size() - kEndRecord + 1 : 0; at-- > 0;) {
        if (littleEndian(&tail[at], 4) != 0x06054b50) {
            continue;
        }
        std::uint64_t entries = littleEndian(&tail[at + 10], 2);
        std::uint64_t size = littleEndian(&tail[at + 12], 4);
        // Zip64: the counts that do not fit stand in a record that a locator just before this one points to.
        const std::uint64_t locator = fileSize - tailSize + at;
        if ((entries == 0xffff || size == 0xffffffff) && locator >= 20) {
            std::array<unsigned char, 20> found{};
            std::array<unsigned char, 56> record{};
            in.clear();
            in.seekg(static_cast<std::streamoff>(locator - 20));
            if (in.read(reinterpret_cast<char*>(found.data()), found.size()) &&
                littleEndian(found.data(), 4) == 0x07064b50 &&
                in.seekg(static_cast<std::streamoff>(littleEndian(&found[8], 8))) &&
                in.read(reinterpret_cast<char*>(record.data()), record.size()) &&
                littleEndian(record.data(), 4) == 0x06064b50) {
                entries = littleEndian(&record[32], 8);
                size = littleEndian(&record[40], 8);
            }
        }
        if (entries > limits.entries) {
            throw FormatError("That package holds more than " + std::to_string(limits.entries) + " files.");
        }
        if (size > limits.directoryBytes) {
            throw FormatError("That package's list of files is larger than " +
                              sizeText(limits.directoryBytes) + ".");
        }
    }
}

// The open archive with its entries by name; a name that occurs twice would let two readers of the same
// package see two different songs, so such an archive is refused.
struct OpenPackage {
    Archive archive;
    std::unordered_map<std::string, zip_uint64_t> entries;
};

OpenPackage openPackage(const fs::path& package, const PackageLimits& limits) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(package, error);
    if (error) {
        throw StateError("Could not read " + platform::utf8FromPath(package) + ": " + error.message());
    }
    if (size > limits.packageBytes) {
        throw FormatError("That package is larger than " + sizeText(limits.packageBytes) + ".");
    }
    checkCentralDirectory(package, size, limits);
    // Without the reader's stricter checks: they refuse the streamed packages of common zip tools, whose
    // local headers differ from the central directory in their extra fields. File names go to libzip as
    // UTF-8, on Windows too.
    int code = 0;
    OpenPackage opened{Archive(zip_open(platform::utf8FromPath(package).c_str(), ZIP_RDONLY, &code)), {}};
    if (!opened.archive) {
        if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY) {
            throw StateError("Could not read " + platform::utf8FromPath(package) + ": " + errorText(code));
        }
        throw FormatError(std::string(kNotAPackage));
    }
    // Counted again: the reader may find another number of entries than the end record states.
    const zip_int64_t count = zip_get_num_entries(opened.archive.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.entries) {
        throw FormatError("That package holds more than " + std::to_string(limits.entries) + " files.");
    }
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        const char* name = zip_get_name(opened.archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!name) {
            throw FormatError(std::string(kNotAPackage));
        }
        if (!opened.entries.emplace(name, index).second) {
            damaged(std::string("it holds \"") + name + "\" twice");
        }
    }
    return opened;
}

std::uint64_t entrySize(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        damaged(zip_strerror(archive));
    }
    return stat.size;
}

// Streams the entry's content to `sink` in chunks. The archive states each entry's size: content beyond
// it (a zip bomb that understates its sizes) is refused at the first chunk past it, and content that
// falls short of it or fails its CRC is refused at its end.
template <typename Sink>
void streamEntry(zip_t* archive, zip_uint64_t index, std::uint64_t stated, Sink&& sink) {
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        damaged(zip_strerror(archive));
    }
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, stated + 1)));
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
        if (got < 0) {
            damaged(zip_file_strerror(entry.get()));
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        if (total > stated) {
            damaged("a file unpacks to more than its stated size");
        }
        sink(chunk.data(), static_cast<std::size_t>(got));
    }
    if (total != stated) {
        damaged("a file unpacks to less than its stated size");
    }
    const int closed = zip_fclose(entry.release());
    if (closed != 0) {
        damaged(errorText(closed));
    }
}

Json readDescription(const OpenPackage& opened, const PackageLimits& limits) {
    const auto found = opened.entries.find(std::string(kDescriptionEntry));
    if (found == opened.entries.end()) {
        throw FormatError(std::string(kNotAPackage));
    }
    zip_t* archive = opened.archive.get();
    const std::uint64_t size = entrySize(archive, found->second);
    if (size > limits.descriptionBytes) {
        throw FormatError("That package's song description is larger than " +
                          sizeText(limits.descriptionBytes) + ".");
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    streamEntry(archive, found->second, size,
                [&](const char* data, std::size_t length) { text.append(data, length); });
    if (!text::isValidUtf8(text)) {
        throw FormatError("That package's song description is not UTF-8 text.");
    }
    Json description = json::parse(text, "That package's song description");
    json::requireObject(description, kPackage);
    return description;
}

// An audio file of the package and where it goes.
struct PlannedAudio {
    zip_uint64_t index = 0;
    std::uint64_t size = 0;
    ReservedClip clip;
};

void writeAudio(zip_t* archive, const PlannedAudio& planned) {
    const fs::path path = platform::pathFromUtf8(planned.clip.path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto failed = [&] {
        throw StateError("Could not write the audio file " + planned.clip.path + ".");
    };
    if (!out) {
        failed();
    }
    streamEntry(archive, planned.index, planned.size, [&](const char* data, std::size_t length) {
        if (!out.write(data, static_cast<std::streamsize>(length))) {
            failed();
        }
    });
    out.close();
    if (!out) {
        failed();
    }
}

} // namespace

PackedSong packSong(const Song& song, const AudioStore& audio, const fs::path& target) {
    struct PackedAudio {
        std::string id;
        std::string entry;
        fs::path file;
    };
    std::vector<PackedAudio> packed;
    std::set<std::string> packedIds;
    PackedSong result;
    for (const Cue& cue : song.cues) {
        const std::optional<std::string>& id = cue.audioId();
        if (!id || packedIds.count(*id) != 0) {
            continue;
        }
        const fs::path file = audio.file(*id);
        std::error_code error;
        if (fs::is_regular_file(file, error)) {
            packed.push_back({*id, "audio/" + *id + ".bin", file});
            packedIds.insert(*id);
        } else {
            result.missing.push_back(cue.name());
        }
    }

    const auto now = std::chrono::system_clock::now();
    Json description(Json::value_t::object);
    description["format"] = kPackageFormat;
    description["exportedAt"] = exportTime(now);
    Json assets(Json::value_t::object);
    for (const PackedAudio& asset : packed) {
        assets[asset.id] = asset.entry;
    }
    description["assets"] = std::move(assets);
    description["song"] = song.toJson();
    const std::string text = json::dump(description, 2);

    // The archive writer assembles the package under a temporary name beside the target and renames it
    // over the target only once it is complete.
    int code = 0;
    const RandomStateRelease releaseRandomState;
    Archive archive(zip_open(platform::utf8FromPath(target).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        throw StateError("Could not write the package " + platform::utf8FromPath(target) + ": " +
                         errorText(code));
    }
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    for (const PackedAudio& asset : packed) {
        addEntry(archive.get(), asset.entry,
                 zip_source_file(archive.get(), platform::utf8FromPath(asset.file).c_str(), 0, -1), time,
                 target);
    }
    addEntry(archive.get(), std::string(kDescriptionEntry),
             zip_source_buffer(archive.get(), text.data(), text.size(), 0), time, target);
    if (zip_close(archive.get()) != 0) {
        writeFailure(archive.get(), target);
    }
    archive.release(); // freed by the successful close
    result.assets = static_cast<std::int64_t>(packed.size());
    return result;
}

Song unpackSong(const fs::path& package, LibraryStore& library, std::string_view setlistId,
                const AudioStore& audio, const PackageLimits& limits) {
    const OpenPackage opened = openPackage(package, limits);
    zip_t* archive = opened.archive.get();
    // The description is this call's own, so the song and its cues are read from it in place: a copy of a
    // song's tree costs as much memory again.
    Json description = readDescription(opened, limits);
    if (json::optionalInteger(description, "format", kPackage).value_or(0) > kPackageFormat) {
        throw FormatError("That package was made by a newer version of Vensara.");
    }
    if (!json::find(description, "song")) {
        throw FormatError("The package has no song.");
    }
    Json& songMap = description["song"];
    json::requireObject(songMap, kPackageSong);

    // Everything is checked, and every size summed, before the first byte is written.
    std::vector<PlannedAudio> planned;
    std::map<std::string, std::string> newAudioIds;
    std::uint64_t unpacked = 0;
    if (const Json* assets = json::find(description, "assets")) {
        for (const auto& [oldId, entryName] : json::requireObject(*assets, "package assets").items()) {
            if (!entryName.is_string()) {
                throw ArgumentError("package asset \"" + oldId + "\" must be a string");
            }
            const auto found = opened.entries.find(entryName.get<std::string>());
            if (found == opened.entries.end()) {
                continue;
            }
            const std::uint64_t size = entrySize(archive, found->second);
            if (size > limits.entryBytes) {
                throw FormatError("That package holds an audio file larger than " +
                                  sizeText(limits.entryBytes) + ".");
            }
            unpacked += size;
            if (unpacked > limits.unpackedBytes) {
                throw FormatError("That package unpacks to more than " + sizeText(limits.unpackedBytes) +
                                  ".");
            }
            planned.push_back({found->second, size, audio.reserve()});
            newAudioIds[oldId] = planned.back().clip.id;
        }
    }

    std::vector<Cue> cues;
    if (json::optionalList(songMap, "cues", kPackageSong)) {
        Json& list = songMap["cues"];
        cues.reserve(list.size());
        for (Json& map : list) {
            json::requireObject(map, "cue");
            const Json* audioId = json::find(map, "audioId");
            if (audioId && audioId->is_string()) {
                if (const auto mapped = newAudioIds.find(audioId->get<std::string>());
                    mapped != newAudioIds.end()) {
                    map["audioId"] = mapped->second;
                }
            }
            cues.push_back(Cue::fromJson(map));
        }
    }
    songMap["name"] =
        validName(json::optionalString(songMap, "name", kPackageSong).value_or("Imported song"));
    const Song song = normalisedForSaving(
        Song::fromJson(songMap, CueList(std::move(cues)), newId(), std::string(setlistId)));
    validateSong(song);

    std::vector<fs::path> written;
    try {
        for (const PlannedAudio& audioFile : planned) {
            written.push_back(platform::pathFromUtf8(audioFile.clip.path));
            writeAudio(archive, audioFile);
        }
        return library.addSong(song);
    } catch (...) {
        for (const fs::path& path : written) {
            std::error_code ignored; // the failure that brought us here is the one to report
            fs::remove(path, ignored);
        }
        throw;
    }
}

} // namespace vensara
