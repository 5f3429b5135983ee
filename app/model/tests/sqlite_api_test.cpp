/*
 * Covers what happens when the SQLite library is missing, lacks a needed function, or is present
 * and used through LibraryStore. The failing cases go through stateMessage, which turns a
 * StateError into text that can be matched.
 */
#include "library_store.h"
#include "sqlite_api.h"
#include "utf8_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vensara {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

fs::path testProgramFolder() {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
#else
    // /proc/self/exe is a symbolic link to the running program. Without canonical, parent_path
    // would give /proc/self and not the program's folder.
    return fs::canonical("/proc/self/exe").parent_path();
#endif
}

// Only StateError is caught; another exception type escapes and fails the test. The fallback text
// contains none of the expected fragments, so a missing error shows up as a failed match.
std::string stateMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const StateError& error) {
        return error.message();
    }
    return "(no state error)";
}

TEST(SqliteApi, AMissingLibraryIsAClearStateError) {
    const fs::path missing = testProgramFolder() / "no-such-sqlite.dll";
    const std::string message = stateMessage([&] { SqliteApi::load(missing); });
    EXPECT_THAT(message, HasSubstr("Could not load the SQLite library."));
    EXPECT_THAT(message, HasSubstr("no-such-sqlite.dll"));
}

TEST(SqliteApi, ALibraryWithoutAFunctionIsAClearStateError) {
    const fs::path partial = testProgramFolder() / PARTIAL_SQLITE_FILE;
    // A missing file would also raise a StateError, but for another reason, so its presence is
    // settled first.
    ASSERT_TRUE(fs::exists(partial));
    EXPECT_THAT(stateMessage([&] { SqliteApi::load(partial); }),
                HasSubstr("has no function sqlite3_close_v2."));
}

// Where the platform's SQLite is present the library opens; where it is not (the Windows test runs carry
// no sqlite3.dll) opening fails with the loader's error instead of stopping the program.
TEST(SqliteApi, OpeningTheLibraryReportsAMissingSqlite) {
    const fs::path file =
        fs::temp_directory_path() / platform::pathFromUtf8("vensara-sqlite-api-test.sqlite3");
    fs::remove(file);
    const fs::path library = platform::sqliteLibraryFile();
    if (fs::exists(library)) {
        LibraryStore store = LibraryStore::openFile(file);
        store.setSetting("key", "value");
        EXPECT_EQ(store.setting("key"), "value");
        store.close();
    } else {
        EXPECT_THAT(stateMessage([&] { LibraryStore::openFile(file); }), HasSubstr("sqlite3.dll"));
        EXPECT_FALSE(fs::exists(file));
    }
    // SQLite can keep -wal and -shm files beside a database. The operator += appends the suffix
    // without a path separator, and removing a file that does not exist is not an error.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(fs::path(file) += suffix);
    }
}

} // namespace
} // namespace vensara
