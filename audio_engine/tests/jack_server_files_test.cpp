// The clean-up after a test's JACK server, on a folder laid out as JACK 2 leaves /dev/shm when a server is
// killed while another program's server runs beside it.
#include "jack_server_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using vensara::audio::testing::removeJackServerFiles;

// As JACK 2 lays it out: eight server slots of 264 bytes after a header of 24, then entries of 268.
constexpr std::size_t kHeaderLength = 2136;
// The header length above follows from this: 24 + 8 * 264 = 2136.
constexpr std::size_t kServerLength = 264;
// An entry's text starts at byte 12, which leaves 256 bytes for it.
constexpr std::size_t kEntryLength = 268;

// One registry entry. The allocator is the process id of the server that owns the segment, and an
// entry of {0, 0, ""} is a free one.
struct Segment {
    std::int32_t allocator;
    std::uint32_t size;
    std::string id;
};

// Copies bytes because an offset need not be aligned for T. The type decides how many bytes are
// written, which is why calls with plain literals name it. The caller keeps the value within the
// buffer.
template <typename T> void put(std::vector<char>& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Writes no terminator: the zero-filled buffer supplies it, as long as the text is shorter than
// its field.
void putText(std::vector<char>& bytes, std::size_t at, const std::string& text) {
    std::memcpy(bytes.data() + at, text.data(), text.size());
}

// A registry with these servers and segments.
std::vector<char> registry(const std::vector<std::pair<std::int32_t, std::string>>& servers,
                           const std::vector<Segment>& segments) {
    // Room for four entries, 2136 + 4 * 268 = 3208 bytes. Starting from zeros makes the unused
    // server slots and entries free ones.
    std::vector<char> bytes(kHeaderLength + 4 * kEntryLength, 0);
    put<std::uint32_t>(bytes, 0, 0x4A41434B);
    put<std::int32_t>(bytes, 8, 1);
    put<std::uint32_t>(bytes, 12, static_cast<std::uint32_t>(bytes.size()));
    put<std::int32_t>(bytes, 16, static_cast<std::int32_t>(kHeaderLength));
    put<std::int32_t>(bytes, 20, static_cast<std::int32_t>(kEntryLength));
    // A slot holds the process id and, four bytes on, the name. Slot 1 starts at 24 + 264 = 288,
    // with its name at 292.
    for (std::size_t i = 0; i < servers.size(); ++i) {
        put(bytes, 24 + i * kServerLength, servers[i].first);
        putText(bytes, 28 + i * kServerLength, servers[i].second);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = kHeaderLength + i * kEntryLength;
        // Free entries carry their index too, so a cleaned registry can be compared byte for byte
        // with one built here.
        put(bytes, at, static_cast<std::int16_t>(i));
        if (i < segments.size()) {
            put(bytes, at + 4, segments[i].allocator);
            put(bytes, at + 8, segments[i].size);
            putText(bytes, at + 12, segments[i].id);
        }
    }
    return bytes;
}

// A file that cannot be opened reads as empty.
std::vector<char> bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the content is in the file before
// the code under test looks at it.
void write(const std::filesystem::path& file, const std::vector<char>& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder of its own holding the files of two servers, "ours" and "theirs". The
// tests add the registry themselves, since it decides who owns the numbered segments.
class JackServerFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep test runs that overlap apart; clearing the folder
        // first removes what an interrupted run with the same name left.
        folder = std::filesystem::temp_directory_path() /
                 ("vensara-jack-files-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        // The inner folder has to exist first, because opening a file for writing does not create
        // its parents.
        std::filesystem::create_directories(folder / ("jack_db-" + uid));
        for (const std::string& file : std::vector<std::string>{
                 "jack-" + uid + "-0", "jack-" + uid + "-1", "jack-" + uid + "-2",
                 "jack_sem." + uid + "_ours_system", "jack_sem." + uid + "_theirs_system", "jack_ours_0_0",
                 "jack_theirs_0_0", "jack_db-" + uid + "/metadata.db"}) {
            write(folder / file, {'x'});
        }
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Lists folders as well as files, relative to the test's folder. The set makes the comparison
    // independent of the order in which the directory is read.
    std::set<std::string> files() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            found.insert(std::filesystem::relative(entry.path(), folder).string());
        }
        return found;
    }

    const std::string uid = std::to_string(getuid());
    std::filesystem::path folder;
};

// Process 111 owns segments 0 and 2 and process 222 owns segment 1, so the cleanup has to free
// entries on both sides of one that stays.
TEST_F(JackServerFiles, OnlyTheEndedServersFilesAndSlotsGo) {
    const std::vector<std::pair<std::int32_t, std::string>> servers = {{111, "jack-" + uid + ":ours:"},
                                                                       {222, "jack-" + uid + ":theirs:"}};
    write(folder / "jack-shm-registry", registry(servers, {{111, 1000, "/jack-" + uid + "-0"},
                                                           {222, 500, "/jack-" + uid + "-1"},
                                                           {111, 100, "/jack-" + uid + "-2"}}));

    removeJackServerFiles("ours", 111, folder);

    EXPECT_EQ(files(), (std::set<std::string>{"jack-" + uid + "-1", "jack_sem." + uid + "_theirs_system",
                                              "jack_theirs_0_0", "jack_db-" + uid,
                                              "jack_db-" + uid + "/metadata.db", "jack-shm-registry"}));
    // Their server and segment stay registered; ours are free, each entry keeping its index.
    EXPECT_EQ(bytesOf(folder / "jack-shm-registry"),
              registry({{0, ""}, servers[1]}, {{0, 0, ""}, {222, 500, "/jack-" + uid + "-1"}, {0, 0, ""}}));
}

// A process that has ended, whose id names no process for the rest of the test.
std::int32_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        // Leaves without running the exit handlers or flushing the buffers that the child
        // inherited from the test program.
        _exit(0);
    }
    // Until it is waited for, an ended child still holds its process id and would look alive.
    waitpid(child, nullptr, 0);
    return child;
}

// The four slots are the named server, a dead one with the tests' name prefix, a dead one with a
// foreign name, and a live one with the prefix. The first two go; being dead or having the prefix
// is not enough alone.
TEST_F(JackServerFiles, OurTestsServersThatDiedGoWithTheEndedOne) {
    const std::int32_t died = endedProcess();
    const std::vector<std::pair<std::int32_t, std::string>> servers = {
        {111, "jack-" + uid + ":ours:"},
        {died, "jack-" + uid + ":vensara-midi-1-1:"},
        {endedProcess(), "jack-" + uid + ":theirs:"},
        {getpid(), "jack-" + uid + ":vensara-running:"}};
    write(folder / "jack-shm-registry",
          registry(servers, {{died, 1000, "/jack-" + uid + "-0"}, {getpid(), 500, "/jack-" + uid + "-1"}}));

    removeJackServerFiles("ours", 111, folder);

    EXPECT_FALSE(std::filesystem::exists(folder / ("jack-" + uid + "-0")));
    EXPECT_TRUE(std::filesystem::exists(folder / ("jack-" + uid + "-1")));
    // Another program's server stays registered though it died: JACK takes back its slot by its name.
    EXPECT_EQ(bytesOf(folder / "jack-shm-registry"),
              registry({{0, ""}, {0, ""}, servers[2], servers[3]},
                       {{0, 0, ""}, {getpid(), 500, "/jack-" + uid + "-1"}}));
}

// Who owns a segment can be read only from the registry, so with an unknown layout both the
// registry and the segment file stay.
TEST_F(JackServerFiles, ARegistryOfAnotherLayoutIsLeftAlone) {
    std::vector<char> unknown =
        registry({{111, "jack-" + uid + ":ours:"}}, {{111, 1000, "/jack-" + uid + "-0"}});
    put<std::int32_t>(unknown, 20, 300); // another entry length
    write(folder / "jack-shm-registry", unknown);

    removeJackServerFiles("ours", 111, folder);

    EXPECT_EQ(bytesOf(folder / "jack-shm-registry"), unknown);
    EXPECT_TRUE(std::filesystem::exists(folder / ("jack-" + uid + "-0")));
    EXPECT_FALSE(std::filesystem::exists(folder / ("jack_sem." + uid + "_ours_system")))
        << "its semaphores are known by its name alone";
}

} // namespace
