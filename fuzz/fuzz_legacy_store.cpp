// The earliest versions' preference store, "shared_preferences.json", and the single timeline in it, read
// and imported into a library in a temporary folder. An input that begins with "T" is the timeline's own
// JSON text after that letter, put into an otherwise valid store. Nothing fails the library's opening; an
// import that does not happen writes nothing, and one that does gives the song "Imported timeline" of a
// new collection that reads back.

#include "errors.h"
#include "fuzz_folder.h"
#include "library_store.h"
#include "moving_house.h"
#include "settings_keys.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

using namespace vensara;
namespace fs = std::filesystem;

std::string preferenceFile(std::string_view input) {
    if (!input.empty() && input.front() == 'T') {
        Json map(Json::value_t::object);
        map["quorvel.sequence.v1"] = std::string(input.substr(1));
        map["quorvel.metronome.bpm"] = 96;
        map["quorvel.metronome.enabled"] = true;
        // Replaced bytes keep the store itself valid JSON, whatever the timeline holds.
        return map.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return std::string(input);
}

// One library for the whole run: each input finds it empty and not yet imported.
LibraryStore& library() {
    static LibraryStore store = [] {
        fs::create_directories(fuzz::processFolder() / "support");
        return LibraryStore::openFile(fuzz::processFolder() / "support" / LibraryStore::kFileName);
    }();
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = fuzz::processFolder() / "support";
    LibraryStore& store = library();
    for (const Setlist& setlist : store.setlists()) {
        store.deleteSetlist(setlist.id);
    }
    store.setSetting(settings::kLegacyImported, "0");
    const std::string text = preferenceFile(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::writeFile(folder / kLegacyPreferencesFileName, reinterpret_cast<const unsigned char*>(text.data()),
                    text.size());

    bool readable = true;
    try {
        static_cast<void>(readLegacyPreferences(folder));
    } catch (const VensaraError&) {
        readable = false;
    }
    importLegacyPreferences(store, folder);
    const auto setlists = store.setlists();
    if (store.setting(settings::kLegacyImported) != "1") {
        if (!setlists.empty()) {
            fuzz::fail("an import that did not happen left a collection");
        }
        return 0;
    }
    if (!readable) {
        fuzz::fail("a preference store that does not read was marked as imported");
    }
    for (const Setlist& setlist : setlists) {
        if (setlist.name != "Imported collection") {
            fuzz::fail("the import made the collection " + setlist.name);
        }
        for (const Song& song : store.songs(setlist.id)) {
            if (store.song(song.id).name != "Imported timeline") {
                fuzz::fail("the import made the song " + song.name);
            }
        }
    }
    if (setlists.size() > 1) {
        fuzz::fail("the import made more than one collection");
    }
    return 0;
}
