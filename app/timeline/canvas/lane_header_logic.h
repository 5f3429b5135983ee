// Which controls a lane header row carries, by the class of its lane, with their texts and sizes, and the
// rule of a height drag; without a screen.
#pragma once

#include "timeline_lane.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vensara::lane_header {

inline constexpr double kSublaneIndent = 14;
inline constexpr double kHeightStrip = 6;
// The canvas's controls explain themselves only after the pointer rests on them a while, longer than the
// design system's elsewhere: the pointer crosses them all the time while editing.
inline constexpr int kTooltipDelayMs = 700;
inline constexpr std::uint32_t kSelectedStripe = 0xFFF5A524;

// An audio or backing sublane: it has a volume knob.
bool hasKnob(std::string_view laneId);
// A group lane with at least one sublane among `lanes`.
bool addsSublane(std::string_view laneId, const LaneList& lanes);
// Every lane but "events", "chords", "lyrics" and "sections" folds.
bool foldable(std::string_view laneId);
// The side of a sublane's knob: 34 in a row at least 46 px tall on a wide canvas, else 26.
int knobSize(double rowHeight, bool narrow);

// What the add button of a family lane does.
enum class LaneAdd { audioSublane, backingSublane, event, audioCue, lyric, chord, importAudio };

// The page's sublane callbacks that the canvas was given.
struct SublaneCallbacks {
    bool audio = false;
    bool backing = false;
};

// Whether a family lane has an add button: a group lane with sublanes needs its sublane callback.
bool canAddIn(const TimelineLane& lane, const LaneList& lanes, SublaneCallbacks callbacks);
LaneAdd addInLane(const TimelineLane& lane, const LaneList& lanes);
std::string addTooltip(const TimelineLane& lane, const LaneList& lanes);

// Everything a row shows besides its grip and name.
struct RowControls {
    bool sublane = false;
    bool folder = false; // a group lane's folder icon before its name

    bool record = false;
    bool recording = false; // the stop icon in the danger kind
    bool recordEnabled = false;
    std::string recordTooltip;

    bool import = false; // "backing": onto a new lane

    std::optional<LaneAdd> add;
    std::string addTooltip;

    int knobSize = 0; // 0: an empty space of `knobSpace`
    int knobSpace = 34;
    std::string knobLabel;

    bool fold = false;
    std::string foldTooltip;

    bool heightStrip = false;

    bool operator==(const RowControls&) const = default;
};

RowControls rowControls(const TimelineLane& lane, const LaneList& lanes, double rowHeight, bool narrow,
                        const std::optional<std::string>& recordingLaneId, SublaneCallbacks callbacks);

// The height a height drag gives after moving `dy` from `height`: within the lane's floor and 300; a floor
// above 300 wins, so that every stacked event stays visible.
double draggedHeight(double height, double dy, double floor);

} // namespace vensara::lane_header
