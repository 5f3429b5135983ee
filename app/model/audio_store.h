#pragma once

#include "time_units.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vensara {

// A stored recording (a take).
struct AudioClip {
    std::string id;
    Ms durationMs = 0;
};

// A new audio id and the file that the engine is to write the take to (UTF-8, as the engine takes it).
struct ReservedClip {
    std::string id;
    std::string path;
};

// The folder "audio" of the application-support folder: one file per audio id, named by the id with
// ".bin" (recordings of earlier versions ".webm"), whatever the content. Instances hold only where the
// folder is and are interchangeable.
class AudioStore {
public:
    static constexpr std::uintmax_t kMaxImportBytes = 256ull * 1024 * 1024;

    // The store of the application-support folder.
    AudioStore();
    explicit AudioStore(std::filesystem::path supportFolder);

    // Whether the text is an audio id: 1 to 80 ASCII letters, digits, "_" or "-".
    static bool validId(std::string_view id);

    // The id's ".bin" file when it exists, else its ".webm" file whether or not that exists. Creates the
    // audio folder when it is missing; an invalid id is a format error "Invalid audio identifier".
    std::filesystem::path file(std::string_view id) const;
    // A new id and its ".bin" path in the audio folder, which is created when missing; no file is made.
    ReservedClip reserve() const;
    // Copies the picked file in under a new id and gives the id. An empty file or one above 256 MiB is
    // refused with "Choose an audio file smaller than 256 MB."; a failed copy leaves nothing behind.
    std::string importFile(const std::filesystem::path& picked) const;
    // Deletes the id's files, ".bin" and ".webm" alike; an id without files is no error.
    void remove(std::string_view id) const;

private:
    std::filesystem::path folder() const;

    std::filesystem::path m_audioFolder;
};

} // namespace vensara
