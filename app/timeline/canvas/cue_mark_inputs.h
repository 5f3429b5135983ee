// What the scene needs, besides the song and the layout, to place event pills, markers, edge strips, the cut
// line and the take preview: the view state of the gesture under way and the label widths of the screen.
#pragma once

#include "sections.h"
#include "time_units.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

// The width a label takes in its font; none measures every label as empty.
using TextWidth = std::function<double(std::string_view text)>;

struct CueMarkInputs {
    JumpTarget jumpTarget = JumpTarget::sections;
    std::optional<std::string> recordingLaneId;
    std::optional<Ms> takeStartMs;
    Ms takeElapsedMs = 0;
    std::optional<std::string> draggedCueId;
    bool resizing = false;
    // The section block under the mouse, the mouse's x within it, and whether Shift arms a cut.
    std::optional<std::string> hoveredCueId;
    std::optional<double> hoverX;
    bool cutting = false;
    TextWidth pillLabelWidth;
    TextWidth markerLabelWidth;
};

} // namespace vensara
