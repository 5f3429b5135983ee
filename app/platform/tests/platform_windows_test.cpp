/*
 * Checks the Windows side: the roaming data folder, loading by full path, the place where SQLite
 * is expected and the thread priority. The tests share no set-up and read the real environment,
 * system folder and program path.
 */
#include "app_support_folder.h"
#include "background_priority.h"
#include "dynamic_library.h"
#include "platform_error.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace vensara::platform {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationSupportFolder, IsTheRoamingFolderWithTheProductNames) {
    // The test program has no version resource, so the names come from the product identity.
    const fs::path folder = applicationSupportFolder();
    EXPECT_EQ(folder.filename().wstring(), L"Vensara");
    EXPECT_EQ(folder.parent_path().filename().wstring(), L"ov.vensara");
    const wchar_t* appData = _wgetenv(L"APPDATA");
    ASSERT_NE(appData, nullptr);
    // Compares the folders themselves, so a different spelling of the same path passes.
    EXPECT_TRUE(fs::equivalent(folder.parent_path().parent_path(), fs::path(appData)));
}

TEST(DynamicLibrary, LoadsBySystemPathAndLooksUpFunctions) {
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const DynamicLibrary library = DynamicLibrary::load(fs::path(system) / L"kernel32.dll");
    EXPECT_NE(library.symbol("GetTickCount"), nullptr);
    EXPECT_EQ(library.symbol("NoSuchFunction"), nullptr);
}

TEST(DynamicLibrary, LooksForSqliteBesideTheModule) {
    wchar_t self[MAX_PATH];
    // A null module means the running executable; the expected path matches when the platform code
    // is linked into the test program.
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const fs::path expected = fs::path(self).parent_path() / L"sqlite3.dll";
    EXPECT_EQ(sqliteLibraryFile(), expected);
    // Without the DLL the lookup still gives a path, and the failure belongs to the load.
    if (!fs::exists(expected)) {
        EXPECT_THROW(DynamicLibrary::load(expected), PlatformError);
    }
}

TEST(BackgroundPriority, LowersTheThreadWhileItLivesAndGivesItsPriorityBack) {
    const int own = GetThreadPriority(GetCurrentThread());
    {
        const BackgroundPriority background;
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_LOWEST);
    }
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), own);
}

} // namespace
} // namespace vensara::platform
