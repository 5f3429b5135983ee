#pragma once

#include "json.h"
#include "persistent_list.h"
#include "settings_reader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

class Cue;

struct LaneChanges;

// One row of a song's timeline: a lane family ("events", "sections", "chords", "lyrics", "audio",
// "backing") or a numbered sublane of one ("audio-1", "backing-2").
struct TimelineLane {
    std::string id;
    std::string name;
    bool collapsed = false;
    double volume = 1.0;
    std::optional<std::string> output; // carried and stored unchanged
    std::optional<double> height;      // a row height the user dragged; none is the canvas's own

    TimelineLane copyWith(const LaneChanges& changes) const;

    Json toJson() const;
    // "id" and "name" are required (an argument error otherwise); volume and height are clamped.
    static TimelineLane fromJson(const Json& map);

    bool operator==(const TimelineLane&) const = default;
};

struct LaneChanges {
    std::optional<std::string> name;
    std::optional<bool> collapsed;
    std::optional<double> volume;
    std::optional<double> height;
};

inline bool isSameValue(const TimelineLane& a, const TimelineLane& b) {
    return a == b;
}

using LaneList = PersistentList<TimelineLane>;

inline constexpr double kMinLaneHeight = 41.4;
inline constexpr double kMaxLaneHeight = 300.0;

// The eight lanes of a new song.
LaneList defaultLanes();
// The lane list repaired after reading older or damaged data, so that it can always be saved again.
LaneList normalizeLanes(const LaneList& lanes);
// The family of a lane id: the part before the first "-", or the whole id.
std::string laneSection(std::string_view laneId);
// The id of the lane in which a cue is drawn.
std::string laneOf(const Cue& cue);
// Whether the dragged lane may be dropped on the target lane.
bool canReorderLane(std::string_view dragged, std::string_view target);
// The lanes in their new order, or the very same list when the move is not allowed.
LaneList reorderLanes(const LaneList& lanes, std::string_view dragged, std::string_view target);

// An opaque colour, each channel from 0 to 1.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;

    // From 0xRRGGBB.
    static Colour fromRgb(std::uint32_t rgb);
    bool operator==(const Colour&) const = default;
};

// The colour of each lane family, with the user's overrides.
struct LanePalette {
    std::map<std::string, Colour, std::less<>> overrides;

    // The override of the lane's family, else the family's own colour.
    Colour of(std::string_view laneId) const;
};

// The palette of the overrides stored under "lane_color." and a family.
LanePalette readLanePalette(const SettingsReader& read);
std::string laneColourSetting(std::string_view family);
// Six lower-case hexadecimal digits of red, green and blue.
std::string encodeColour(const Colour& colour);

} // namespace vensara
