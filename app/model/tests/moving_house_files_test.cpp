// The file moves of moving house on their own, with plain files standing in for the databases (the move
// never looks inside them), so that they also run on Windows.

#include "errors.h"
#include "moving_house.h"

#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace vensara {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

using Files = std::vector<std::pair<std::string, std::string>>;

// Each test works in a folder of its own, with support() as the destination of the move and
// roaming() as the root of the earlier installations. Neither exists until write() puts a file
// there, so a test can also check that the move creates nothing.
class MovingHouseFiles : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // A random number joined to a clock reading makes it unlikely that test processes running
        // side by side share a folder, which matters because TearDown deletes everything in it.
        m_folder = fs::temp_directory_path() /
                   ("vensara-moving-" + std::to_string(random()) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path support() const { return m_folder / "support"; }
    fs::path roaming() const { return m_folder / "roaming"; }
    fs::path earlier(const char* name) const { return roaming() / "ov.lunt" / name; }

    static void write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the move reads it. Binary mode keeps the bytes the same on Windows.
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Every file below the folder by its relative path in "/" form, with its bytes.
    static Files filesBelow(const fs::path& folder) {
        Files files;
        // The iterator throws when the folder does not exist, so callers need at least one file
        // written first. Empty folders leave no trace in the result.
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::ostringstream bytes;
                bytes << in.rdbuf();
                files.emplace_back(entry.path().lexically_relative(folder).generic_string(), bytes.str());
            }
        }
        // Directory order is unspecified, while ElementsAre and the before/after comparison depend
        // on order.
        std::sort(files.begin(), files.end());
        return files;
    }

private:
    fs::path m_folder;
};

TEST_F(MovingHouseFiles, EarlierLibraryTakesTheCurrentNameWithItsJournals) {
    write(support() / "lunt.sqlite3", "db");
    write(support() / "lunt.sqlite3-wal", "log");
    write(support() / "lunt.sqlite3-journal", "journal");
    write(support() / "library.sqlite3-wal", "stale log"); // replaced by the one that belongs to the library
    bringLibraryAcross(support(), roaming());
    EXPECT_THAT(filesBelow(support()),
                ElementsAre(Pair("library.sqlite3", "db"), Pair("library.sqlite3-journal", "journal"),
                            Pair("library.sqlite3-wal", "log")));
}

TEST_F(MovingHouseFiles, LibraryWinsOverTheEarlierName) {
    // Both in the support folder: nothing moves.
    write(support() / "library.sqlite3", "current");
    write(support() / "lunt.sqlite3", "earlier");
    bringLibraryAcross(support(), roaming());
    EXPECT_THAT(filesBelow(support()),
                ElementsAre(Pair("library.sqlite3", "current"), Pair("lunt.sqlite3", "earlier")));

    // Both in the earlier installation: each is copied under its own name.
    fs::remove_all(support());
    // With the support folder gone there is no library at the destination, so this second half
    // goes through the copy from the earlier installation instead.
    write(earlier("vensara") / "library.sqlite3", "current");
    write(earlier("vensara") / "library.sqlite3-wal", "current log");
    write(earlier("vensara") / "lunt.sqlite3", "earlier");
    write(earlier("vensara") / "lunt.sqlite3-wal", "earlier log");
    bringLibraryAcross(support(), roaming());
    EXPECT_THAT(filesBelow(support()),
                ElementsAre(Pair("library.sqlite3", "current"), Pair("library.sqlite3-wal", "current log"),
                            Pair("lunt.sqlite3", "earlier"), Pair("lunt.sqlite3-wal", "earlier log")));
}

// The "vensara" folder has no library and must be passed over, so notes.txt may not turn up in the
// result.
TEST_F(MovingHouseFiles, CopiesTheFirstEarlierFolderWithALibraryAndLeavesItAsItWas) {
    write(earlier("vensara") / "notes.txt", "no library here");
    write(earlier("pardove") / "lunt.sqlite3", "db");
    write(earlier("pardove") / "lunt.sqlite3-wal", "log");
    write(earlier("pardove") / "audio/take_1.bin", "take");
    // Only the library at the top of the folder takes the current name; this nested one must
    // arrive as backup/lunt.sqlite3.
    write(earlier("pardove") / "backup/lunt.sqlite3", "old copy");
    write(support() / "audio/take_1.bin", "replaced");
    const Files before = filesBelow(roaming());
    bringLibraryAcross(support(), roaming());
    EXPECT_THAT(filesBelow(support()),
                ElementsAre(Pair("audio/take_1.bin", "take"), Pair("backup/lunt.sqlite3", "old copy"),
                            Pair("library.sqlite3", "db"), Pair("library.sqlite3-wal", "log")));
    EXPECT_EQ(filesBelow(roaming()), before);
}

TEST_F(MovingHouseFiles, NothingMovesWithoutAnEarlierLibrary) {
    write(earlier("vensara") / "notes.txt", "no library here");
    bringLibraryAcross(support(), roaming());
    // std::nullopt means there is no roaming folder to look in at all. The result must be the
    // same: not even an empty support folder.
    bringLibraryAcross(support(), std::nullopt);
    EXPECT_FALSE(fs::exists(support()));
}

TEST_F(MovingHouseFiles, FailedCopyLeavesNoLibraryAndCanBeRepeated) {
    write(earlier("pardove") / "lunt.sqlite3", "db");
    write(earlier("pardove") / "audio/take_1.bin", "take");
    write(support() / "audio", "a file where the audio folder must go");
    try {
        bringLibraryAcross(support(), roaming());
        // ADD_FAILURE records the failure without throwing, so the checks below still run.
        ADD_FAILURE() << "moved";
    } catch (const StateError& error) {
        EXPECT_THAT(error.message(), HasSubstr("Could not move the earlier library into"));
    }
    // The file in the way survives and nothing half copied stays beside it, which lets the same
    // call succeed once the obstacle is removed.
    EXPECT_THAT(filesBelow(support()), ElementsAre(Pair("audio", "a file where the audio folder must go")));

    fs::remove(support() / "audio");
    bringLibraryAcross(support(), roaming());
    EXPECT_THAT(filesBelow(support()),
                ElementsAre(Pair("audio/take_1.bin", "take"), Pair("library.sqlite3", "db")));
}

} // namespace
} // namespace vensara
