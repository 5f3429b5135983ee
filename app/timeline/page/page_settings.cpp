#include "page_settings.h"

#include "decimal.h"
#include "library_store.h"
#include "settings_keys.h"

#include <nlohmann/json.hpp>

namespace vensara {

namespace {

// "0" and the empty text stand for no count-in; a number of beats reads as the style that many beats give.
std::optional<CountIn> countInOf(const std::optional<std::string>& text) {
    if (!text || text->empty() || *text == "0") {
        return std::nullopt;
    }
    const std::optional<std::int64_t> beats = parseDecimal(*text);
    return readCountIn(Json(*text), beats ? Json(*beats) : Json());
}

} // namespace

PageSettings readSettings(const SettingsReader& read) {
    PageSettings settings;
    settings.invertZoomWheel = settings::flagOn(read(settings::kInvertZoomWheel));
    settings.followPlayhead = settings::flagOn(read(settings::kFollowPlayhead));
    settings.snapToGrid = settings::flagOn(read(settings::kSnapToGrid));
    const std::optional<std::string> jumpTarget = read(settings::kJumpTarget);
    settings.jumpTarget =
        readJumpTarget(jumpTarget ? std::optional<std::string_view>(*jumpTarget) : std::nullopt);
    settings.midiInputId = read(settings::kMidiInput);
    settings.palette = readLanePalette(read);
    settings.sourceRoutes = readRouting(read);
    settings.shortcutStrokes = readShortcuts(read);
    settings.countInSetting = countInOf(read(settings::kCountInBeats));
    settings.countInEverywhere = settings::flagOn(read(settings::kCountInEverywhere));
    return settings;
}

SettingsReader settingsOf(LibraryStore* library) {
    if (library == nullptr) {
        return [](std::string_view) { return std::optional<std::string>(); };
    }
    return [library](std::string_view key) { return library->setting(key); };
}

} // namespace vensara
