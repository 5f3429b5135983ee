/*
 * Plain arithmetic that turns a width, a lane list and a cue list into the canvas's frame: column
 * widths, x for a time and back, and stacked lane rows. LaneLayout ties the pieces together when
 * it is built: it takes the deepest stack of simultaneous events, orders and filters the lanes,
 * then gives each a height and a running top. The depth has to come first, because the height of
 * the events lane follows from it.
 */
#include "canvas_geometry.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {

constexpr double kDefaultLaneHeight = 48;
constexpr double kSectionsHeight = 30;
constexpr double kSublaneFloor = 46;
constexpr double kEventRowHeight = 30;

} // namespace

bool isFamilyLane(std::string_view id) {
    // The hyphen alone decides, so "lyrics" and even an empty id count as families, while
    // "audio-1" does not.
    return id.find('-') == std::string_view::npos;
}

bool isGroupLane(std::string_view id) {
    return id == "audio" || id == "backing";
}

bool isSublaneOf(std::string_view id, std::string_view family) {
    // The size test comes first to keep id[family.size()] in range, and it asks for something
    // after the hyphen: for "audio", "audio-1" passes, "audio-" and "audio22" fail.
    return id.size() > family.size() + 1 && id.starts_with(family) && id[family.size()] == '-';
}

CanvasGeometry CanvasGeometry::forWidth(double width) {
    CanvasGeometry g;
    g.narrow = width < kNarrowBelow;
    g.headerColumnWidth = g.narrow ? 232 : 340;
    // At least 1 px, however narrow the canvas. At a width of 800 the viewport gets 800 - 340 =
    // 460 while the base width stays 600.
    g.viewportWidth = std::max(width - g.headerColumnWidth, 1.0);
    g.baseWidth = std::max(g.viewportWidth, kMinBaseWidth);
    return g;
}

double xOfTime(Ms t, Ms lengthMs, double contentWidth) {
    // A length of 0 or less is taken as 1 to avoid dividing by zero. 15000 of 60000 ms on 600 px
    // gives 150; a time past the length lands beyond the content.
    return static_cast<double>(t) / static_cast<double>(std::max<Ms>(lengthMs, 1)) * contentWidth;
}

Ms timeAtX(double x, Ms lengthMs, double contentWidth) {
    // Written as a negation so that a NaN width ends here along with zero and negative ones.
    if (!(contentWidth > 0)) {
        return 0;
    }
    const Ms t = roundSaturated(x / contentWidth * static_cast<double>(lengthMs));
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
    return std::clamp<Ms>(t, 0, std::max<Ms>(lengthMs, 0));
}

bool overflowsHorizontally(double contentWidth, double viewportWidth) {
    return contentWidth > viewportWidth + 0.5;
}

int eventDepth(const CueList& cues) {
    std::vector<Ms> times;
    for (const Cue& cue : cues) {
        if (isEvent(cue.kind())) {
            times.push_back(cue.timeMs());
        }
    }
    // Sorting puts equal times side by side, so one pass can count each run: 0, 500, 500, 900
    // gives runs of 1, 2 and 1, a depth of 2.
    std::sort(times.begin(), times.end());
    int deepest = 1;
    for (std::size_t i = 0; i < times.size();) {
        std::size_t j = i;
        while (j < times.size() && times[j] == times[i]) {
            ++j;
        }
        deepest = std::max(deepest, static_cast<int>(j - i));
        i = j;
    }
    return deepest;
}

double floorFor(std::string_view laneId, int depth) {
    if (laneId == "sections") {
        return kSectionsHeight;
    }
    if (laneId == "events") {
        // Three stacked events ask for 3 * 30 + 10 = 100 px.
        return std::max(depth * kEventRowHeight + 10, kMinLaneHeight);
    }
    if (laneId.starts_with("audio-") || laneId.starts_with("backing-")) {
        return kSublaneFloor;
    }
    return kMinLaneHeight;
}

double laneHeight(const TimelineLane& lane, int depth) {
    if (lane.id == "sections") {
        return kSectionsHeight;
    }
    const double floor = floorFor(lane.id, depth);
    if (lane.collapsed) {
        return floor;
    }
    // A group lane holds only compact blocks, so without a height of the user's it keeps to its floor.
    if (!lane.height && isGroupLane(lane.id)) {
        return floor;
    }
    const double wanted = lane.height.value_or(kDefaultLaneHeight);
    // The floor is applied last so that it wins over the maximum: ten stacked events need 310 px
    // and get them. std::clamp would be undefined with such crossed bounds.
    return std::max(std::min(wanted, kMaxLaneHeight), floor);
}

std::vector<TimelineLane> visibleLanes(const LaneList& lanes) {
    const std::vector<TimelineLane> all = lanes.toVector();
    std::vector<bool> taken(all.size(), false);
    std::vector<std::size_t> order;
    order.reserve(all.size());
    // Families keep their stored order and pull their sublanes up behind them: audio-1, lyrics,
    // audio becomes lyrics, audio, audio-1.
    for (std::size_t f = 0; f < all.size(); ++f) {
        if (!isFamilyLane(all[f].id) || taken[f]) {
            continue;
        }
        taken[f] = true;
        order.push_back(f);
        for (std::size_t s = 0; s < all.size(); ++s) {
            if (!taken[s] && isSublaneOf(all[s].id, all[f].id)) {
                taken[s] = true;
                order.push_back(s);
            }
        }
    }
    for (std::size_t s = 0; s < all.size(); ++s) {
        if (!taken[s]) {
            order.push_back(s);
        }
    }
    // A group that is not stored counts as open, so its orphan sublanes still show.
    const auto collapsed = [&](std::string_view id) {
        return std::any_of(all.begin(), all.end(),
                           [&](const TimelineLane& l) { return l.id == id && l.collapsed; });
    };
    const bool audioCollapsed = collapsed("audio");
    const bool backingCollapsed = collapsed("backing");
    std::vector<TimelineLane> visible;
    visible.reserve(order.size());
    for (const std::size_t i : order) {
        const std::string& id = all[i].id;
        if (id == "sections" || (audioCollapsed && id.starts_with("audio-")) ||
            (backingCollapsed && id.starts_with("backing-"))) {
            continue;
        }
        visible.push_back(all[i]);
    }
    return visible;
}

LaneLayout::LaneLayout(const LaneList& lanes, const CueList& cues)
    : m_eventDepth(vensara::eventDepth(cues)) {
    for (TimelineLane& lane : visibleLanes(lanes)) {
        // Read before the lane is moved into its row.
        const double height = laneHeight(lane, m_eventDepth);
        m_rows.push_back({std::move(lane), m_total, height});
        m_total += height;
    }
}

const LaneRow* LaneLayout::rowOf(std::string_view laneId) const {
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const LaneRow& r) { return r.lane.id == laneId; });
    // The pointer leads into m_rows and is good only while this layout lives unchanged.
    return it == m_rows.end() ? nullptr : &*it;
}

double LaneLayout::topOf(std::string_view laneId) const {
    const LaneRow* row = rowOf(laneId);
    return row ? row->top : 0;
}

double laneContentHeight(double canvasHeight, double lanesHeight, bool horizontalOverflow) {
    return std::max(canvasHeight - kHeaderBandHeight,
                    lanesHeight + (horizontalOverflow ? kScrollBarHeight : 0));
}

bool overflowsVertically(double canvasHeight, double lanesHeight, bool horizontalOverflow) {
    return canvasHeight - kHeaderBandHeight < lanesHeight + (horizontalOverflow ? kScrollBarHeight : 0);
}

} // namespace vensara
