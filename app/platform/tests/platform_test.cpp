/*
 * Checks the platform functions whose contract is the same on Linux and Windows: random bytes,
 * sealing of secrets, refusal of unsuitable library paths, path text and flushing. Failures that
 * throw are tested for the telling part of the message, such as the file's name, and not for the
 * system's own wording. Unreadable sealed bytes must give an empty result and no exception.
 */
#include "data_protection.h"
#include "dynamic_library.h"
#include "file_sync.h"
#include "platform_error.h"
#include "secure_random.h"
#include "utf8_path.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace vensara::platform {
namespace {

using testing::HasSubstr;

TEST(SecureRandom, DrawsDifferentBytesEachTime) {
    std::array<std::byte, 32> first{};
    std::array<std::byte, 32> second{};
    fillSecureRandom(first);
    fillSecureRandom(second);
    EXPECT_NE(first, second);
    // Two different results could still include an untouched buffer, so the first is also compared
    // with zeros.
    EXPECT_NE(first, (std::array<std::byte, 32>{}));
    std::set<std::uint32_t> numbers;
    for (int i = 0; i < 8; ++i) {
        numbers.insert(secureRandomUint32());
    }
    // Two equal draws are possible, so only eight equal ones fail, a chance of 1 in 2 to the power
    // of 224.
    EXPECT_GT(numbers.size(), 1u);
}

TEST(DataProtection, RoundTripsTextThatIsNotKeptInPlain) {
    // The explicit length 13 keeps the NUL byte in the middle, where the constructor would
    // otherwise stop.
    for (const std::string& plain : {std::string("xVLyHw.Dx5hQw:secret-0123456789"), std::string(),
                                     std::string("\xC3\xA9t\xC3\xA9 \0 bytes", 13)}) {
        const std::string sealed = protectForUser(plain);
        // An empty text is found at position 0 of any string, so the search says nothing about it.
        if (!plain.empty()) {
            EXPECT_EQ(sealed.find(plain), std::string::npos);
        }
        EXPECT_EQ(unprotectForUser(sealed), plain);
    }
    // A fresh protection of the same text differs, so equal secrets cannot be told apart in the file.
    EXPECT_NE(protectForUser("same"), protectForUser("same"));
}

TEST(DataProtection, ChangedOrForeignBytesReadAsNone) {
    // A change in the sealed text itself (the end of the bytes on both systems; a DPAPI blob begins with
    // descriptive fields) must be noticed.
    const std::string sealed = protectForUser("the key");
    for (const std::size_t fromEnd : {1, 8, 20}) {
        std::string changed = sealed;
        changed[changed.size() - fromEnd] = static_cast<char>(changed[changed.size() - fromEnd] ^ 0x01);
        EXPECT_EQ(unprotectForUser(changed), std::nullopt) << fromEnd;
    }
    EXPECT_EQ(unprotectForUser(sealed.substr(0, sealed.size() - 1)), std::nullopt);
    EXPECT_EQ(unprotectForUser(""), std::nullopt);
    EXPECT_EQ(unprotectForUser("the key"), std::nullopt);
    EXPECT_EQ(unprotectForUser(std::string(200, 'x')), std::nullopt);
}

TEST(DynamicLibrary, RefusesBareNamesAndNamesTheMissingFile) {
    try {
        DynamicLibrary::load(pathFromUtf8("libsqlite3.so.0"));
        FAIL() << "a bare name was loaded";
    } catch (const PlatformError& error) {
        EXPECT_THAT(error.what(), HasSubstr("only a full path"));
    }
    const std::filesystem::path missing =
        std::filesystem::temp_directory_path() / "vensara-no-such-library.dll";
    try {
        DynamicLibrary::load(missing);
        FAIL() << "a missing library was loaded";
    } catch (const PlatformError& error) {
        EXPECT_THAT(error.what(), HasSubstr("vensara-no-such-library.dll"));
    }
}

TEST(Utf8Path, KeepsNonAsciiNames) {
    // Holds characters of two, three and four UTF-8 bytes; the last needs a surrogate pair in a
    // Windows path.
    const std::string name = "K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x8E\xB5";
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name)), name);
    EXPECT_EQ(utf8FromPath(pathFromUtf8(name).filename()), name);
}

TEST(FileSync, FlushesAFileAndNamesOneThatIsMissing) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vensara-file-sync-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "written.bin";
    // The temporary stream closes at the end of this statement, so it no longer holds the file
    // when the flush opens it.
    std::ofstream(file, std::ios::binary) << "audio";
    EXPECT_NO_THROW(syncToDisk(file));
    std::filesystem::remove_all(folder);
    try {
        syncToDisk(file);
        ADD_FAILURE() << "a missing file was flushed";
    } catch (const PlatformError& error) {
        EXPECT_THAT(error.what(), HasSubstr("written.bin"));
    }
}

} // namespace
} // namespace vensara::platform
