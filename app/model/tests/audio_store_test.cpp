/*
 * Checks the audio store against real files in a temporary folder: which ids it accepts, which
 * path an id stands for, and what importing and removing do on disk. Each call of store() makes a
 * new AudioStore on the same root, so results carry over from one call to the next through the
 * folder and not through the object.
 */
#include "audio_store.h"

#include "errors.h"
#include "utf8_path.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <regex>

namespace vensara {
namespace {

namespace fs = std::filesystem;

// SetUp() clears the random path but does not create it, so a test that finds the audio folder
// there knows that the store made it.
class AudioStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() /
                 platform::pathFromUtf8("vensara-audio-" + std::to_string(std::random_device()()));
        fs::remove_all(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path audio() const { return m_root / "audio"; }
    fs::path picked() const { return m_root / "picked"; }
    AudioStore store() const { return AudioStore(m_root); }
    fs::path write(const fs::path& file, std::size_t bytes) const {
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(bytes));
        if (bytes > 0) {
            // One byte at the last position gives the file its full size without writing the rest,
            // which keeps the very large files quick to make.
            out.seekp(static_cast<std::streamoff>(bytes) - 1);
            out.put('x');
        }
        return file;
    }

private:
    fs::path m_root;
};

// An action that does not throw gives a text that no expected message equals; exceptions of other
// types pass through and fail the test.
std::string formatMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const FormatError& error) {
        return error.message();
    }
    return "(no format error)";
}

TEST_F(AudioStoreTest, IdsAreShortAsciiWords) {
    EXPECT_TRUE(AudioStore::validId(std::string(80, 'a')));
    EXPECT_TRUE(AudioStore::validId("1712345678901234_42-x"));
    // These are the empty id, one character over the limit of 80, and characters that could lead
    // to another extension or folder or are not ASCII.
    for (const std::string& bad : {std::string(), std::string(81, 'a'), std::string("a.b"),
                                   std::string("a/b"), std::string("..\\x"), std::string("\xC3\xA9")}) {
        EXPECT_FALSE(AudioStore::validId(bad)) << bad;
        EXPECT_EQ(formatMessage([&] { store().file(bad); }), "Invalid audio identifier");
        EXPECT_EQ(formatMessage([&] { store().remove(bad); }), "Invalid audio identifier");
    }
}

TEST_F(AudioStoreTest, FileMakesTheFolderAndPrefersBinOverWebm) {
    EXPECT_EQ(store().file("take"), audio() / "take.webm");
    EXPECT_TRUE(fs::is_directory(audio()));
    write(audio() / "old.webm", 10);
    EXPECT_EQ(store().file("old"), audio() / "old.webm");
    write(audio() / "old.bin", 10);
    EXPECT_EQ(store().file("old"), audio() / "old.bin");
}

TEST_F(AudioStoreTest, ReserveGivesANewIdInAFolderThatExists) {
    // Two separate stores show that the ids differ without a counter kept in one object.
    const ReservedClip first = store().reserve();
    const ReservedClip second = store().reserve();
    EXPECT_TRUE(std::regex_match(first.id, std::regex("[0-9]+_[0-9]+")));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(platform::pathFromUtf8(first.path), audio() / (first.id + ".bin"));
    EXPECT_TRUE(fs::is_directory(audio()));
    EXPECT_FALSE(fs::exists(platform::pathFromUtf8(first.path)));
}

TEST_F(AudioStoreTest, ImportCopiesFilesUpTo256MiB) {
    const fs::path song = write(picked() / "song.mp3", 1234);
    const std::string id = store().importFile(song);
    EXPECT_EQ(fs::file_size(audio() / (id + ".bin")), 1234u);
    EXPECT_TRUE(fs::exists(song));

    // Exactly the limit is accepted; the loop below tries one byte more, and an empty file.
    const fs::path largest = write(picked() / "largest.wav", AudioStore::kMaxImportBytes);
    EXPECT_EQ(fs::file_size(store().file(store().importFile(largest))), AudioStore::kMaxImportBytes);
    fs::remove(largest);

    // Counting the entries before and after shows that a refused import leaves nothing behind in
    // the audio folder.
    const std::size_t before = std::distance(fs::directory_iterator(audio()), fs::directory_iterator());
    for (const std::size_t size : {std::size_t{0}, std::size_t{AudioStore::kMaxImportBytes + 1}}) {
        const fs::path refused = write(picked() / "refused.wav", size);
        EXPECT_EQ(formatMessage([&] { store().importFile(refused); }),
                  "Choose an audio file smaller than 256 MB.");
        fs::remove(refused);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(audio()), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(before));
    EXPECT_THROW(store().importFile(picked() / "missing.wav"), StateError);
}

TEST_F(AudioStoreTest, RemoveDeletesBothNamesOfAnId) {
    write(audio() / "clip.bin", 5);
    write(audio() / "clip.webm", 5);
    write(audio() / "other.bin", 5);
    store().remove("clip");
    EXPECT_FALSE(fs::exists(audio() / "clip.bin"));
    EXPECT_FALSE(fs::exists(audio() / "clip.webm"));
    EXPECT_TRUE(fs::exists(audio() / "other.bin"));
    // A valid id without files is no error.
    EXPECT_NO_THROW(store().remove("never-there"));
}

} // namespace
} // namespace vensara
