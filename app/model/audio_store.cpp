#include "audio_store.h"

#include "app_support_folder.h"
#include "errors.h"
#include "file_sync.h"
#include "library_store.h"
#include "platform_error.h"
#include "utf8_path.h"

#include <algorithm>

namespace vensara {
namespace {

namespace fs = std::filesystem;

std::filesystem::path supportFolder() {
    try {
        return platform::applicationSupportFolder();
    } catch (const platform::PlatformError& error) {
        throw StateError(error.what());
    }
}

[[noreturn]] void fileSystemFailure(std::string_view what, const fs::path& path,
                                    const std::error_code& error) {
    throw StateError(std::string(what) + " " + platform::utf8FromPath(path) + ": " + error.message());
}

fs::path withExtension(const fs::path& folder, std::string_view id, std::string_view extension) {
    return folder / platform::pathFromUtf8(std::string(id) + std::string(extension));
}

void checkId(std::string_view id) {
    if (!AudioStore::validId(id)) {
        throw FormatError("Invalid audio identifier");
    }
}

} // namespace

AudioStore::AudioStore()
    : AudioStore(supportFolder()) {}

AudioStore::AudioStore(std::filesystem::path folder)
    : m_audioFolder(std::move(folder) / "audio") {}

bool AudioStore::validId(std::string_view id) {
    return !id.empty() && id.size() <= 80 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::filesystem::path AudioStore::folder() const {
    std::error_code error;
    fs::create_directories(m_audioFolder, error);
    if (error) {
        fileSystemFailure("Could not create the folder", m_audioFolder, error);
    }
    return m_audioFolder;
}

std::filesystem::path AudioStore::file(std::string_view id) const {
    checkId(id);
    const fs::path audio = folder();
    const fs::path bin = withExtension(audio, id, ".bin");
    std::error_code error;
    if (fs::exists(bin, error)) {
        return bin;
    }
    return withExtension(audio, id, ".webm");
}

ReservedClip AudioStore::reserve() const {
    std::string id = newId();
    // The engine writes the take into the folder, so the first take of a new library needs it made here.
    std::string path = platform::utf8FromPath(withExtension(folder(), id, ".bin"));
    return {std::move(id), std::move(path)};
}

std::string AudioStore::importFile(const std::filesystem::path& picked) const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(picked, error);
    if (error) {
        fileSystemFailure("Could not read", picked, error);
    }
    if (size == 0 || size > kMaxImportBytes) {
        throw FormatError("Choose an audio file smaller than 256 MB.");
    }
    std::string id = newId();
    const fs::path target = withExtension(folder(), id, ".bin");
    fs::copy_file(picked, target, fs::copy_options::none, error);
    if (error) {
        std::error_code ignored; // the copy's own failure is the one to report
        fs::remove(target, ignored);
        fileSystemFailure("Could not copy the audio file to", target, error);
    }
    // On the disk before the song that names it is stored; flushed here, off the UI thread, so that the
    // song's save does not wait for the whole copy to reach the disk.
    try {
        platform::syncToDisk(target);
    } catch (const platform::PlatformError& failure) {
        std::error_code ignored;
        fs::remove(target, ignored);
        throw StateError(std::string("Could not copy the audio file: ") + failure.what());
    }
    return id;
}

void AudioStore::remove(std::string_view id) const {
    checkId(id);
    // Both names are removed: a ".webm" left behind a removed ".bin" would stand for the id again.
    for (const std::string_view extension : {".bin", ".webm"}) {
        const fs::path path = withExtension(m_audioFolder, id, extension);
        std::error_code error;
        fs::remove(path, error);
        if (error) {
            fileSystemFailure("Could not delete", path, error);
        }
    }
}

} // namespace vensara
