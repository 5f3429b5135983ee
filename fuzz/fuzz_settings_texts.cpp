// The texts of the settings table: routes, shortcut strokes, lane colours, the count-in, the jump target and
// the flags, read by the page and by the settings dialog. The input is one "key=value" line per stored
// setting. No text fails a reader; every value that reads encodes to a text that reads to the same value.

#include "fuzz_folder.h"
#include "page_settings.h"
#include "routing.h"
#include "sections.h"
#include "sequence.h"
#include "settings_session.h"
#include "shortcuts.h"
#include "timeline_lane.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace vensara;

std::map<std::string, std::string, std::less<>> settingsOf(std::string_view text) {
    std::map<std::string, std::string, std::less<>> stored;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            stored[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        }
    }
    return stored;
}

SettingsReader readerOf(const std::map<std::string, std::string, std::less<>>& stored) {
    return [&stored](std::string_view key) -> std::optional<std::string> {
        if (const auto found = stored.find(key); found != stored.end()) {
            return found->second;
        }
        return std::nullopt;
    };
}

// Each text reader on its own, with its round trip.
void checkValue(const std::string& text) {
    const AudioRoute route = AudioRoute::decode(text);
    if (AudioRoute::decode(route.encode()) != route) {
        fuzz::fail("a route reads back to another: " + route.encode());
    }
    if (const std::optional<KeyStroke> stroke = KeyStroke::decode(text)) {
        if (KeyStroke::decode(stroke->encode()) != stroke) {
            fuzz::fail("a key stroke reads back to another: " + stroke->encode());
        }
        static_cast<void>(stroke->label());
    }
    if (const std::optional<CountIn> style = readCountInSetting(text)) {
        if (readCountInSetting(std::string(countInName(*style))) != style) {
            fuzz::fail("a count-in reads back to another: " + std::string(countInName(*style)));
        }
    }
    static_cast<void>(readJumpTarget(text));
}

void checkPalette(const LanePalette& palette) {
    for (const auto& [family, colour] : palette.overrides) {
        const std::map<std::string, std::string, std::less<>> stored{
            {laneColourSetting(family), encodeColour(colour)}};
        const LanePalette again = readLanePalette(readerOf(stored));
        const auto found = again.overrides.find(family);
        if (found == again.overrides.end() || found->second != colour) {
            fuzz::fail("a lane colour reads back to another: " + encodeColour(colour));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto stored = settingsOf(text);
    const SettingsReader read = readerOf(stored);
    const PageSettings page = readSettings(read);
    checkPalette(page.palette);
    static_cast<void>(SettingsFields::read(read));
    checkValue(std::string(text));
    for (const auto& [key, value] : stored) {
        checkValue(value);
    }
    return 0;
}
