/*
 * Gives a test its own temporary folder and deletes it afterwards. Outside Windows, SetUp also
 * points the home, data and configuration variables into that folder before the test body runs, so
 * a store opened at its default place lands there, and cli() feeds SQL to the sqlite3 tool through
 * a script file kept in the same folder.
 */
#include "library_fixture.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <random>
#else
#include <sys/wait.h>
#endif

namespace vensara::test {

namespace fs = std::filesystem;

void LibraryFolder::SetUp() {
#ifdef _WIN32
    // Windows names the user's folders by the known-folder calls, not by the environment: only the private
    // folder is made, and the tests open their stores by file there.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_folder.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("vensara-store-" + std::to_string(random()));
        // False for a folder that exists already, so a name in use leads to another attempt.
        if (fs::create_directory(candidate)) {
            m_folder = candidate;
        }
    }
    ASSERT_FALSE(m_folder.empty()) << "could not make a folder in " << fs::temp_directory_path();
#else
    std::string pattern = (fs::temp_directory_path() / "vensara-store-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
    // path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    setenv("HOME", (m_folder / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
#endif
}

void LibraryFolder::TearDown() {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

#ifndef _WIN32
std::string LibraryFolder::cli(const std::string& sql, const fs::path& file) const {
    const fs::path script = m_folder / "script.sql";
    std::ofstream(script) << sql << "\n";
    // -bail stops at the first SQL error with a nonzero exit status, and 2>&1 puts the error text
    // into the output shown on failure.
    const std::string command =
        "sqlite3 -batch -bail '" + file.string() + "' < '" + script.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "sqlite3 failed on:\n"
                                                               << sql << "\n"
                                                               << output;
    return output;
}
#endif

std::string LibraryFolder::bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace vensara::test
