#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vensara::test {

// A private folder per test, with the data and configuration folders of the user pointed into it on Linux,
// and there the sqlite3 command-line tool to make and read databases independently of the store.
class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path database() const { return m_folder / "library.sqlite3"; }

#ifndef _WIN32
    // Runs the SQL through the command-line tool on the file and gives what it printed (list mode, "|"
    // between columns); a failure of the tool fails the test.
    std::string cli(const std::string& sql, const std::filesystem::path& file) const;
    std::string cli(const std::string& sql) const {
        return cli(sql, database());
    }
#endif
    static std::string bytesOf(const std::filesystem::path& file);

private:
    std::filesystem::path m_folder;
};

} // namespace vensara::test
