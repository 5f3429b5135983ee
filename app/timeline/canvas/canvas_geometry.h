// The canvas's frame without a screen: the header column and viewport widths, the mapping between time and
// x, lane heights, the visible lanes and the height of the lane content.
#pragma once

#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"

#include <string_view>
#include <vector>

namespace vensara {

inline constexpr double kHeaderBandHeight = 108;
inline constexpr double kRulerHeight = 34;
inline constexpr double kPartsRowTop = 34;
inline constexpr double kPartsRowHeight = 30;
inline constexpr double kMarkersTop = 70;
inline constexpr double kScrollBarHeight = 12;
inline constexpr double kNarrowBelow = 600;
inline constexpr double kMinBaseWidth = 600;

// The widths that follow the canvas's own width.
struct CanvasGeometry {
    bool narrow = false;
    double headerColumnWidth = 340;
    double viewportWidth = 600;
    double baseWidth = 600;

    static CanvasGeometry forWidth(double width);
    bool operator==(const CanvasGeometry&) const = default;
};

// Lane ids by their class: a family ("audio") or a numbered sublane of one ("audio-1"); "audio" and
// "backing" are the group lanes.
bool isFamilyLane(std::string_view id);
bool isGroupLane(std::string_view id);
bool isSublaneOf(std::string_view id, std::string_view family);

// Where a time stands on content `contentWidth` px wide for a timeline of `lengthMs`, and back.
double xOfTime(Ms t, Ms lengthMs, double contentWidth);
Ms timeAtX(double x, Ms lengthMs, double contentWidth);

// Whether content of that width is wider than the viewport (half a pixel of slack).
bool overflowsHorizontally(double contentWidth, double viewportWidth);

// The largest number of event cues sharing one time, at least 1.
int eventDepth(const CueList& cues);
// The smallest height of a lane's row.
double floorFor(std::string_view laneId, int eventDepth);
// The height of a lane's row: "sections" 30, a collapsed lane its floor, else its stored height (its floor
// when none is stored) clamped to its floor … 300. An events lane whose floor passes 300 keeps its floor, so
// that every stacked event stays visible.
double laneHeight(const TimelineLane& lane, int eventDepth);

// The rows of the lane area from top to bottom: each family followed by its sublanes, orphan sublanes after,
// without "sections" and without the sublanes of a collapsed group.
std::vector<TimelineLane> visibleLanes(const LaneList& lanes);

// One visible lane with its place in the lane content.
struct LaneRow {
    TimelineLane lane;
    double top = 0;
    double height = 0;
};

// The visible lanes stacked from the top.
class LaneLayout {
public:
    LaneLayout(const LaneList& lanes, const CueList& cues);

    const std::vector<LaneRow>& rows() const { return m_rows; }
    int eventDepth() const { return m_eventDepth; }
    // The sum of the rows' heights.
    double totalHeight() const { return m_total; }
    // The row of that lane id, or none when it is not visible.
    const LaneRow* rowOf(std::string_view laneId) const;
    // The sum of the heights of the rows above the lane; 0 when it is not visible.
    double topOf(std::string_view laneId) const;

private:
    std::vector<LaneRow> m_rows;
    int m_eventDepth = 1;
    double m_total = 0;
};

// The height of the lane content: at least the lane area's height, and the rows' sum plus the horizontal
// scroll bar's 12 px when it shows (the content overflows horizontally).
double laneContentHeight(double canvasHeight, double lanesHeight, bool horizontalOverflow);
// Whether the lanes (with the scroll bar's 12 px when it shows) are taller than the lane area.
bool overflowsVertically(double canvasHeight, double lanesHeight, bool horizontalOverflow);

} // namespace vensara
