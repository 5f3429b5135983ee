#include "jack_server_files.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace vensara::audio::testing {

namespace {

// The registry's layout as JACK 2 writes it: a header with the servers' slots, then one entry per segment.
constexpr std::uint32_t kRegistryMagic = 0x4A41434B; // "JACK"
constexpr std::size_t kHeaderLengthAt = 16;
constexpr std::size_t kEntryLengthAt = 20;
constexpr std::size_t kServersAt = 24;
constexpr std::size_t kServerCount = 8;
constexpr std::size_t kNameLength = 256;
constexpr std::size_t kServerLength = 4 + kNameLength; // its process id, then its name
constexpr std::size_t kAllocatorAt = 4;                // within an entry: the allocating process
constexpr std::size_t kSegmentIdAt = 12;               // the segment's name, "/jack-<uid>-<n>"
constexpr std::size_t kEntryLength = kSegmentIdAt + kNameLength;

template <typename T> T readAt(const std::vector<char>& bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

bool ownedFile(const std::filesystem::path& file) {
    struct stat info = {};
    return lstat(file.c_str(), &info) == 0 && info.st_uid == getuid();
}

// Frees the server's slot and the entries of the segments it made, and removes those segments; writes only
// the bytes of what it frees.
void freeRegistrySlots(pid_t server, const std::filesystem::path& folder) {
    const std::filesystem::path registry = folder / "jack-shm-registry";
    std::fstream file(registry, std::ios::in | std::ios::out | std::ios::binary);
    if (!file || !ownedFile(registry)) {
        return;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < kServersAt + kServerCount * kServerLength ||
        readAt<std::uint32_t>(bytes, 0) != kRegistryMagic ||
        readAt<std::int32_t>(bytes, kEntryLengthAt) != static_cast<std::int32_t>(kEntryLength)) {
        return;
    }
    const auto headerLength = static_cast<std::size_t>(readAt<std::int32_t>(bytes, kHeaderLengthAt));
    if (headerLength < kServersAt + kServerCount * kServerLength || headerLength > bytes.size()) {
        return;
    }
    file.clear();
    const auto clear = [&file](std::size_t at, std::size_t length) {
        const std::vector<char> zeros(length, 0);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(zeros.data(), static_cast<std::streamsize>(length));
    };
    for (std::size_t slot = 0; slot < kServerCount; ++slot) {
        const std::size_t at = kServersAt + slot * kServerLength;
        if (readAt<std::int32_t>(bytes, at) == server) {
            clear(at, kServerLength);
        }
    }
    for (std::size_t at = headerLength; at + kEntryLength <= bytes.size(); at += kEntryLength) {
        if (readAt<std::int32_t>(bytes, at + kAllocatorAt) != server) {
            continue;
        }
        const std::string_view id(bytes.data() + at + kSegmentIdAt,
                                  ::strnlen(bytes.data() + at + kSegmentIdAt, kNameLength));
        if (id.starts_with("/jack-") && id.find('/', 1) == std::string_view::npos) {
            const std::filesystem::path segment = folder / id.substr(1);
            std::error_code ignored;
            if (ownedFile(segment)) {
                std::filesystem::remove(segment, ignored);
            }
        }
        // The allocator, the size (0 marks a free entry) and the name; the entry keeps its index.
        clear(at + kAllocatorAt, kEntryLength - kAllocatorAt);
    }
}

} // namespace

void removeJackServerFiles(const std::string& name, pid_t server, const std::filesystem::path& folder) {
    const std::string semaphores = "jack_sem." + std::to_string(getuid()) + "_" + name + "_";
    const std::string sockets = "jack_" + name + "_";
    std::error_code error;
    std::vector<std::filesystem::path> own;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if ((file.starts_with(semaphores) || file.starts_with(sockets)) && ownedFile(entry.path())) {
            own.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& file : own) {
        std::filesystem::remove(file, error);
    }
    freeRegistrySlots(server, folder);
}

} // namespace vensara::audio::testing
