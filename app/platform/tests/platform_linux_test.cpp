/*
 * Checks the behaviour that is particular to Linux: XDG folders, the key file behind data
 * protection, the system's SQLite library and idle scheduling. A global environment first points
 * HOME and XDG_CONFIG_HOME into a fresh temporary folder, which the tests share and which is
 * removed after the last one. Changes to XDG_DATA_HOME or the key file reach the whole process, so
 * the tests that depend on them set them up themselves.
 */
#include "app_support_folder.h"
#include "background_priority.h"
#include "data_protection.h"
#include "dynamic_library.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vensara::platform {
namespace {

namespace fs = std::filesystem;

// Every test of this executable keeps its data and key files in a private folder.
class PrivateHome : public testing::Environment {
public:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern itself holds the folder's
        // name afterwards.
        std::string pattern = (fs::temp_directory_path() / "vensara-platform-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        setenv("HOME", (m_folder / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override { fs::remove_all(m_folder); }
    static const fs::path& folder() { return m_folder; }

private:
    static inline fs::path m_folder;
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object.
const auto* const kHome = testing::AddGlobalTestEnvironment(new PrivateHome);

TEST(ApplicationSupportFolder, FollowsXdgDataHomeWhenItIsAbsolute) {
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(applicationSupportFolder(), fs::path("/srv/data/ov.vensara/Vensara"));
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(applicationSupportFolder(), PrivateHome::folder() / "home/.local/share/ov.vensara/Vensara");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(applicationSupportFolder(), PrivateHome::folder() / "home/.local/share/ov.vensara/Vensara");
}

TEST(DataProtection, KeepsItsKeyInAPrivateFileUnderTheConfigFolder) {
    const fs::path key = PrivateHome::folder() / "config/ov.vensara/Vensara/data-protection.key";
    // A key left by an earlier test would hide whether sealing creates one.
    fs::remove(key);
    const std::string sealed = protectForUser("secret");
    struct stat info {};
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    EXPECT_EQ(unprotectForUser(sealed), "secret");

    // Loosened permissions are tightened again at the next use, and the key stays the same.
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    EXPECT_EQ(unprotectForUser(sealed), "secret");
    ASSERT_EQ(stat(key.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Without the key nothing can be read back; a new key makes older values unreadable, not wrong.
    fs::remove(key);
    EXPECT_EQ(unprotectForUser(sealed), std::nullopt);
    // A failed read must not create a key as a side effect; only the next sealing does.
    EXPECT_FALSE(fs::exists(key));
    protectForUser("other");
    EXPECT_EQ(unprotectForUser(sealed), std::nullopt);
}

TEST(DynamicLibrary, FindsTheSystemSqliteByFullPathAndItsFunctions) {
    const fs::path file = sqliteLibraryFile();
    EXPECT_TRUE(file.is_absolute());
    EXPECT_EQ(file.filename(), "libsqlite3.so.0");
    const DynamicLibrary library = DynamicLibrary::load(file);
    EXPECT_NE(library.symbol("sqlite3_open_v2"), nullptr);
    EXPECT_EQ(library.symbol("sqlite3_no_such_function"), nullptr);
}

TEST(BackgroundPriority, IdlesTheThreadWhileItLivesAndGivesItsPolicyBack) {
    // Reads the scheduling policy of the calling thread; -1 is no valid policy, so a failed query
    // would not pass for SCHED_IDLE.
    const auto policy = [] {
        int current = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &current, &param);
        return current;
    };
    const int own = policy();
    {
        // The inner scope ends the object's life before the policy is compared again.
        const BackgroundPriority background;
        EXPECT_EQ(policy(), SCHED_IDLE);
    }
    EXPECT_EQ(policy(), own);
}

} // namespace
} // namespace vensara::platform
