#include "jack_server_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
// A slot is the server's process id, then its name of 257 bytes with the terminator, padded to four bytes:
// its length is what the header's length leaves for the eight slots.
constexpr std::size_t kLeastServerLength = 4 + kNameLength + 1;
constexpr std::size_t kAllocatorAt = 4;  // within an entry: the allocating process
constexpr std::size_t kSegmentIdAt = 12; // the segment's name, "/jack-<uid>-<n>"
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

bool ended(pid_t process) {
    return process > 0 && kill(process, 0) != 0 && errno == ESRCH;
}

// Frees the server's slot and the entries of the segments it made, and removes those segments; so too for
// our tests' servers that died before they could do this themselves (a test process killed at its time-out).
// Writes only the bytes of what it frees.
std::vector<std::string> freeRegistrySlots(pid_t server, const std::filesystem::path& folder) {
    const std::filesystem::path registry = folder / "jack-shm-registry";
    std::fstream file(registry, std::ios::in | std::ios::out | std::ios::binary);
    if (!file || !ownedFile(registry)) {
        return {};
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.size() < kServersAt + kServerCount * kLeastServerLength ||
        readAt<std::uint32_t>(bytes, 0) != kRegistryMagic ||
        readAt<std::int32_t>(bytes, kEntryLengthAt) != static_cast<std::int32_t>(kEntryLength)) {
        return {};
    }
    const auto headerLength = static_cast<std::size_t>(readAt<std::int32_t>(bytes, kHeaderLengthAt));
    const std::size_t serverLength = (headerLength - kServersAt) / kServerCount;
    if (headerLength < kServersAt + kServerCount * kLeastServerLength || headerLength > bytes.size() ||
        headerLength != kServersAt + kServerCount * serverLength || serverLength % 4 != 0) {
        return {};
    }
    // A slot names its server "jack-<uid>:<name>:"; our tests' servers are all "vensara…".
    const std::string prefix = "jack-" + std::to_string(getuid()) + ":";
    file.clear();
    const auto clear = [&file](std::size_t at, std::size_t length) {
        const std::vector<char> zeros(length, 0);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(zeros.data(), static_cast<std::streamsize>(length));
    };
    std::vector<pid_t> gone;
    if (server > 0) {
        gone.push_back(server);
    }
    std::vector<std::string> died;
    for (std::size_t slot = 0; slot < kServerCount; ++slot) {
        const std::size_t at = kServersAt + slot * serverLength;
        const auto process = readAt<std::int32_t>(bytes, at);
        const std::string_view name(bytes.data() + at + 4, ::strnlen(bytes.data() + at + 4, kNameLength));
        const std::string_view named =
            name.starts_with(prefix) ? name.substr(prefix.size()) : std::string_view();
        const std::string_view serverName = named.substr(0, named.find(':'));
        if (process != server && serverName.starts_with("vensara") && ended(process)) {
            gone.push_back(process);
            died.emplace_back(serverName);
        }
        if (process > 0 && std::find(gone.begin(), gone.end(), process) != gone.end()) {
            clear(at, serverLength);
        }
    }
    for (std::size_t at = headerLength; at + kEntryLength <= bytes.size(); at += kEntryLength) {
        const auto allocator = readAt<std::int32_t>(bytes, at + kAllocatorAt);
        if (std::find(gone.begin(), gone.end(), allocator) == gone.end()) {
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
    return died;
}

// A server's semaphores and sockets are known by its name alone.
void removeNamedFiles(const std::string& name, const std::filesystem::path& folder) {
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
}

} // namespace

void removeJackServerFiles(const std::string& name, pid_t server, const std::filesystem::path& folder) {
    removeNamedFiles(name, folder);
    for (const std::string& died : freeRegistrySlots(server, folder)) {
        removeNamedFiles(died, folder);
    }
}

void removeDeadTestServers(const std::filesystem::path& folder) {
    for (const std::string& died : freeRegistrySlots(0, folder)) {
        removeNamedFiles(died, folder);
    }
}

} // namespace vensara::audio::testing
