// What the page screen shows: the page state as one rebuild reads it. The page fills it on every change and
// hands it to the screen, which keeps no reference to it afterwards. Whether the window is in full screen is
// not in it: the screen asks the window itself, which the library screen may have switched.
#pragma once

#include "tempo_map.h"
#include "time_units.h"
#include "timeline_lane.h"
#include "transport.h"

#include <memory>
#include <optional>
#include <string>

namespace vensara {

struct PageScreenState {
    // The page's shared fields: the working copy, selection, take, busy state and console.
    const PageFields& fields;
    // The settings the canvas draws by.
    const LanePalette& palette;
    bool snapToGrid = false;
    bool invertZoomWheel = false;
    bool followPlayhead = false;
    // The collection's name and the song's, which make the title.
    std::string backLabel;
    std::string songName;
    bool hasPrevious = false;
    bool hasNext = false;
    bool consoleVisible = false;
    int zoomPercent = 100;
    // The edit that undo takes back and the one redo brings back; none when that stack is empty.
    std::optional<std::string> undoLabel;
    std::optional<std::string> redoLabel;
    // The transport's: playing, the metronome switch's opacity (its beat pulse), the count-in number shown.
    bool playing = false;
    double beatPulse = 1;
    std::optional<int> countInBeat;
    std::shared_ptr<const TempoMap> tempoMap;
    // How long the running take has been recording.
    Ms takeElapsedMs = 0;
    bool engineReady = false;
};

} // namespace vensara
