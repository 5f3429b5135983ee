/*
 * Derives the controls of a lane header row from the lane's id, the list of lanes and the
 * recording state, with no state of its own. rowControls gathers the whole row and asks the
 * smaller functions for single decisions. What the add button does depends on whether a group lane
 * already has sublanes, and canAddIn, addInLane and addTooltip all rest on that same test, so the
 * button, its action and its text agree.
 */
#include "lane_header_logic.h"

#include "canvas_geometry.h"

#include <algorithm>

namespace vensara::lane_header {

// The hyphen matters: "audio-1" is a sublane with a knob, while the group lane "audio" has none.
bool hasKnob(std::string_view laneId) {
    return laneId.starts_with("audio-") || laneId.starts_with("backing-");
}

bool addsSublane(std::string_view laneId, const LaneList& lanes) {
    if (!isGroupLane(laneId)) {
        return false;
    }
    return std::any_of(lanes.begin(), lanes.end(),
                       [&](const TimelineLane& l) { return isSublaneOf(l.id, laneId); });
}

bool foldable(std::string_view laneId) {
    return laneId != "events" && laneId != "chords" && laneId != "lyrics" && laneId != "sections";
}

int knobSize(double rowHeight, bool narrow) {
    return rowHeight >= 46 && !narrow ? 34 : 26;
}

// The callback is needed only once the button would add a sublane; a family lane without sublanes
// passes whatever the callbacks are.
bool canAddIn(const TimelineLane& lane, const LaneList& lanes, SublaneCallbacks callbacks) {
    if (!isFamilyLane(lane.id)) {
        return false;
    }
    if (addsSublane(lane.id, lanes)) {
        return lane.id == "audio" ? callbacks.audio : callbacks.backing;
    }
    return true;
}

LaneAdd addInLane(const TimelineLane& lane, const LaneList& lanes) {
    const bool sublanes = addsSublane(lane.id, lanes);
    if (lane.id == "audio") {
        return sublanes ? LaneAdd::audioSublane : LaneAdd::audioCue;
    }
    if (lane.id == "backing" && sublanes) {
        return LaneAdd::backingSublane;
    }
    if (lane.id == "events") {
        return LaneAdd::event;
    }
    if (lane.id == "lyrics") {
        return LaneAdd::lyric;
    }
    if (lane.id == "chords") {
        return LaneAdd::chord;
    }
    // The fallback, reached among others by "backing" while it has no sublanes.
    return LaneAdd::importAudio;
}

std::string addTooltip(const TimelineLane& lane, const LaneList& lanes) {
    switch (addInLane(lane, lanes)) {
    case LaneAdd::audioSublane:
        return "Add cue sublane";
    case LaneAdd::backingSublane:
        return "Add backing sublane";
    case LaneAdd::event:
        return "Add an event";
    case LaneAdd::audioCue:
        return "Add audio cue to " + lane.name;
    case LaneAdd::lyric:
        return "Add a lyric line at the playhead";
    case LaneAdd::chord:
        return "Add a chord at the playhead";
    case LaneAdd::importAudio:
        break;
    }
    return "Import audio into " + lane.name;
}

// Fields that do not apply to the lane keep the defaults of RowControls.
RowControls rowControls(const TimelineLane& lane, const LaneList& lanes, double rowHeight, bool narrow,
                        const std::optional<std::string>& recordingLaneId, SublaneCallbacks callbacks) {
    RowControls c;
    c.sublane = !isFamilyLane(lane.id);
    c.folder = isGroupLane(lane.id);
    if (lane.id.starts_with("audio-")) {
        c.record = true;
        // An empty optional equals no id, so nothing counts as recording then. While "audio-2"
        // records, its own button stays enabled to finish, and that of "audio-1" is disabled.
        c.recording = recordingLaneId == lane.id;
        c.recordEnabled = !recordingLaneId || c.recording;
        c.recordTooltip = (c.recording ? "Finish recording into " : "Record into ") + lane.name;
    }
    c.import = lane.id == "backing";
    // "sections" is ruled out here because addInLane would give it the audio import fallback.
    if (lane.id != "sections" && canAddIn(lane, lanes, callbacks)) {
        c.add = addInLane(lane, lanes);
        c.addTooltip = addTooltip(lane, lanes);
    }
    // Depends on the canvas width alone, so a short row on a wide canvas has a knob of 26 in a
    // space of 34.
    c.knobSpace = narrow ? 26 : 34;
    if (hasKnob(lane.id)) {
        c.knobSize = knobSize(rowHeight, narrow);
        c.knobLabel = lane.name + " volume";
    }
    c.fold = foldable(lane.id);
    if (c.fold) {
        c.foldTooltip = (lane.collapsed ? "Expand " : "Collapse ") + lane.name;
    }
    c.heightStrip = !lane.collapsed;
    return c;
}

double draggedHeight(double height, double dy, double floor) {
    // The floor is applied last so that it can exceed the maximum, a case std::clamp does not
    // allow. Height 280 moved by 50 gives 300 with a floor of 40, but 360 with a floor of 360.
    return std::max(std::min(height + dy, kMaxLaneHeight), floor);
}

} // namespace vensara::lane_header
