#pragma once

#include "routing.h"
#include "sections.h"
#include "sequence.h"
#include "settings_reader.h"
#include "shortcuts.h"
#include "timeline_lane.h"

#include <map>
#include <optional>
#include <string>

namespace vensara {

// The settings the page works by, as stored in the library.
struct PageSettings {
    bool invertZoomWheel = false;
    bool followPlayhead = false;
    bool snapToGrid = false;
    JumpTarget jumpTarget = JumpTarget::sections;
    std::optional<std::string> midiInputId;
    LanePalette palette;
    std::map<AudioSource, AudioRoute> sourceRoutes;
    std::map<ShortcutAction, std::optional<KeyStroke>> shortcutStrokes;
    std::optional<CountIn> countInSetting;
    bool countInEverywhere = false;
};

// Every key through `read`; a missing or malformed text gives the key's default. Throws only what `read`
// throws.
PageSettings readSettings(const SettingsReader& read);

} // namespace vensara
