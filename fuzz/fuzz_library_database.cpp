// A library database file from outside (an earlier version's, or a damaged one): opened, upgraded and
// listed, every song read with its cues. Opening and reading fail only with our errors, and a file that
// opened once opens again to the same collections and songs.

#include "errors.h"
#include "fuzz_folder.h"
#include "json_text.h"
#include "library_store.h"
#include "settings_keys.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace {

using namespace vensara;
namespace fs = std::filesystem;

// Everything the library screen and the page read from the file, as one text.
std::string listing(LibraryStore& store) {
    std::string out;
    for (const Setlist& setlist : store.setlists()) {
        out += setlist.id + "|" + setlist.name + "|" + std::to_string(setlist.count) + "|" +
               std::to_string(setlist.duration) + "\n";
        for (const Song& listed : store.songs(setlist.id)) {
            try {
                out += json::dump(store.song(listed.id).toJson()) + "\n";
            } catch (const VensaraError& error) {
                out += std::string("unreadable: ") + error.what() + "\n"; // a damaged row, reported by itself
            }
        }
    }
    for (const std::string_view key :
         {settings::kAblyKey, settings::kLegacyImported, settings::kJumpTarget}) {
        out += std::string(key) + "=" + store.setting(key).value_or("(none)") + "\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = fuzz::processFolder() / "library";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "library.sqlite3";
    fuzz::writeFile(file, data, size);
    std::string first;
    try {
        LibraryStore store = LibraryStore::openFile(file);
        first = listing(store);
    } catch (const VensaraError&) {
        return 0;
    }
    try {
        LibraryStore again = LibraryStore::openFile(file);
        if (listing(again) != first) {
            fuzz::fail("a library opens the second time to other contents:\n" + first);
        }
    } catch (const VensaraError& error) {
        fuzz::fail(std::string("a library that opened once does not open again: ") + error.what());
    }
    return 0;
}
