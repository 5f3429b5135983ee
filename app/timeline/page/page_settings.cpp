/*
 * Builds the page's settings in one pass: each key's text is fetched through the caller's reader
 * and turned into a typed value by a parser, except the MIDI input id, which is kept as read.
 */
#include "page_settings.h"

#include "decimal.h"
#include "library_store.h"
#include "settings_keys.h"

#include <nlohmann/json.hpp>

namespace vensara {

PageSettings readSettings(const SettingsReader& read) {
    PageSettings settings;
    settings.invertZoomWheel = settings::flagOn(read(settings::kInvertZoomWheel));
    settings.followPlayhead = settings::flagOn(read(settings::kFollowPlayhead));
    settings.snapToGrid = settings::flagOn(read(settings::kSnapToGrid));
    const std::optional<std::string> jumpTarget = read(settings::kJumpTarget);
    // The view only borrows the characters of the string held above, so that local must live until
    // the call returns.
    settings.jumpTarget =
        readJumpTarget(jumpTarget ? std::optional<std::string_view>(*jumpTarget) : std::nullopt);
    settings.midiInputId = read(settings::kMidiInput);
    settings.palette = readLanePalette(read);
    settings.sourceRoutes = readRouting(read);
    settings.shortcutStrokes = readShortcuts(read);
    settings.countInSetting = readCountInSetting(read(settings::kCountInBeats));
    settings.countInEverywhere = settings::flagOn(read(settings::kCountInEverywhere));
    return settings;
}

} // namespace vensara
