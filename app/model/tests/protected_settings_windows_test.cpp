// The store's protected settings on Windows's data protection, read back from the file's own bytes: the
// store's other tests read the file with the sqlite3 tool, which Windows lacks here.
#include "library_fixture.h"
#include "library_store.h"
#include "settings_keys.h"

#include <cctype>
#include <fstream>
#include <gmock/gmock.h>

namespace vensara {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::string_view kMarker = "protected:1:";

class ProtectedSettings : public test::LibraryFolder {
protected:
    void store(const std::string& key) {
        LibraryStore store = LibraryStore::openFile(database());
        store.setSetting(settings::kAblyKey, key);
        EXPECT_EQ(store.setting(settings::kAblyKey), key);
        store.close();
    }
    std::optional<std::string> readBack() {
        return LibraryStore::openFile(database()).setting(settings::kAblyKey);
    }
};

TEST_F(ProtectedSettings, TheKeyIsStoredProtectedAndReadBackAfterReopening) {
    const std::string key = "xVLyHw.Dx5hQw:Qm9vb29vb29vcmVhbGx5c2VjcmV0";
    store(key);
    const std::string bytes = bytesOf(database());
    EXPECT_THAT(bytes, HasSubstr(kMarker));
    EXPECT_THAT(bytes, Not(HasSubstr(key)));
    EXPECT_EQ(readBack(), key);
}

// Protected bytes that were changed read as no key, never as another one.
TEST_F(ProtectedSettings, ChangedProtectedBytesReadAsNoKey) {
    store("real:key");
    std::string bytes = bytesOf(database());
    const std::size_t marker = bytes.find(kMarker);
    ASSERT_NE(marker, std::string::npos);
    // A hexadecimal digit near the end of the protected bytes, in their signature, which keeps the file's
    // own structure whole.
    std::size_t end = marker + kMarker.size();
    while (end < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[end]))) {
        ++end;
    }
    ASSERT_GT(end, marker + kMarker.size() + 3);
    char& digit = bytes[end - 3];
    digit = digit == '0' ? '1' : '0';
    std::ofstream(database(), std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(readBack(), std::nullopt);
}

} // namespace
} // namespace vensara
