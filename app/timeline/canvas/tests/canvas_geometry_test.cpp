/*
 * Checks how the timeline canvas turns its inputs into sizes: widths from the canvas width, time
 * to x and back, lane heights, the order of visible lanes and the stacking of rows. The layout
 * test builds on the height cases, since the row tops it expects are sums of those heights. The
 * tests share no state, and small helpers build lanes and cues with only the fields that matter.
 * Sizes are in pixels and times in milliseconds.
 */
#include "canvas_geometry.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

TimelineLane lane(std::string id, bool collapsed = false, std::optional<double> height = std::nullopt) {
    return TimelineLane{.id = id, .name = "Lane " + id, .collapsed = collapsed, .height = height};
}

LaneList lanesOf(std::initializer_list<TimelineLane> lanes) {
    return LaneList(std::vector<TimelineLane>(lanes));
}

std::vector<std::string> ids(const std::vector<TimelineLane>& lanes) {
    std::vector<std::string> out;
    for (const auto& l : lanes) {
        out.push_back(l.id);
    }
    return out;
}

Cue cue(std::string id, EventKind kind, Ms time) {
    return Cue(CueData{.id = std::move(id), .timeMs = time, .kind = kind});
}

TEST(CanvasGeometry, HeaderColumnAndWidthsFollowTheCanvasWidth) {
    struct Case {
        double width;
        CanvasGeometry expected;
    };
    // The third value is what the header column leaves: 599 - 232 = 367, and 600 - 340 = 260 after
    // the switch at 600. At 200 the difference would be negative, so it stops at 1. The last value
    // is the third, but at least 600.
    const Case cases[] = {
        {599, {true, 232, 367, 600}},
        {600, {false, 340, 260, 600}},
        {1400, {false, 340, 1060, 1060}},
        {200, {true, 232, 1, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasGeometry::forWidth(c.width), c.expected) << c.width;
    }
}

TEST(CanvasGeometry, TimeAndXMapBothWaysWithClamping) {
    EXPECT_DOUBLE_EQ(xOfTime(30000, 60000, 1200), 600);
    EXPECT_EQ(timeAtX(600, 60000, 1200), 30000);
    // 0.01 px is 0.01 * 60000 / 1200 = 0.5 ms, which rounds up to 1.
    EXPECT_EQ(timeAtX(0.01, 60000, 1200), 1) << "rounded half away from zero";
    EXPECT_EQ(timeAtX(-40, 60000, 1200), 0);
    EXPECT_EQ(timeAtX(5000, 60000, 1200), 60000);
    // Half a pixel of excess is tolerated; only more than that counts as overflow.
    EXPECT_TRUE(overflowsHorizontally(600.6, 600));
    EXPECT_FALSE(overflowsHorizontally(600.5, 600));
}

TEST(LaneHeights, StoredHeightsAreClampedBetweenTheFloorAndThreeHundred) {
    struct Case {
        const char* what;
        TimelineLane lane;
        int depth;
        double height;
    };
    // The events floor fits 30 px per stacked event plus 10, and at least 41.4: three give 100,
    // twelve give 370. That floor wins over the 300 limit. Sections and collapsed lanes ignore
    // their stored height.
    const Case cases[] = {
        {"sections", lane("sections", false, 200.0), 1, 30},
        {"events with one event at a time", lane("events"), 1, 48},
        {"events with three stacked", lane("events"), 3, 100},
        {"collapsed events", lane("events", true, 200.0), 1, 41.4},
        {"events past 300 keep their floor", lane("events", false, 200.0), 12, 370},
        {"group lane without a height stands at its floor", lane("audio"), 1, 41.4},
        {"backing group likewise", lane("backing"), 1, 41.4},
        {"group lane with a height", lane("audio", false, 120.0), 1, 120},
        {"sublane default", lane("audio-1"), 1, 48},
        {"sublane floor", lane("backing-2", false, 20.0), 1, 46},
        {"collapsed sublane", lane("audio-2", true, 200.0), 1, 46},
        {"too tall", lane("lyrics", false, 500.0), 1, 300},
        {"family lane below the floor", lane("chords", false, 10.0), 1, 41.4},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(laneHeight(c.lane, c.depth), c.height) << c.what;
    }
}

TEST(LaneHeights, EventDepthCountsEventCuesSharingOneTime) {
    // Three event cues share 500 ms. The lyric at the same time is not counted, and the single cue
    // at 900 does not raise the maximum.
    const CueList stacked{cue("a", EventKind::tempo, 500), cue("b", EventKind::noteOn, 500),
                          cue("c", EventKind::metronome, 500), cue("d", EventKind::lyric, 500),
                          cue("e", EventKind::countIn, 900)};
    EXPECT_EQ(eventDepth(stacked), 3);
    EXPECT_EQ(eventDepth(CueList{cue("l", EventKind::lyric, 0)}), 1);
    EXPECT_DOUBLE_EQ(floorFor("events", 3), 100);
    EXPECT_DOUBLE_EQ(floorFor("events", 1), 41.4);
}

TEST(VisibleLanes, FamiliesLeadTheirSublanesAndCollapsedGroupsHideThem) {
    struct Case {
        const char* what;
        LaneList lanes;
        std::vector<std::string> visible;
    };
    // Sublanes follow their family but keep their own list order, so audio-2 stays ahead of
    // audio-1. In the last case backing-1 is listed before its collapsed group and is still
    // hidden, so the whole list has to be searched for the group.
    const Case cases[] = {
        {"default lanes without sections",
         defaultLanes(),
         {"events", "chords", "lyrics", "audio", "audio-1", "backing", "backing-1"}},
        {"sublanes gather under their family",
         lanesOf({lane("audio-2"), lane("backing"), lane("audio"), lane("backing-1"), lane("audio-1")}),
         {"backing", "backing-1", "audio", "audio-2", "audio-1"}},
        {"orphan sublanes go last",
         lanesOf({lane("midi-1"), lane("events"), lane("backing-1")}),
         {"events", "midi-1", "backing-1"}},
        {"collapsed audio hides its sublanes and stays",
         lanesOf({lane("audio", true), lane("audio-1"), lane("audio-2"), lane("backing"), lane("backing-1")}),
         {"audio", "backing", "backing-1"}},
        {"collapsed sublane stays",
         lanesOf({lane("backing"), lane("backing-1", true)}),
         {"backing", "backing-1"}},
        {"a collapsed orphan group hides orphans too",
         lanesOf({lane("events"), lane("backing-1"), lane("backing", true)}),
         {"events", "backing"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(visibleLanes(c.lanes)), c.visible) << c.what;
    }
}

TEST(LaneLayout, RowsStackFromTheTopAndTheContentHeightAddsTheBarOnlyWhenItShows) {
    const LaneLayout layout(
        lanesOf({lane("events"), lane("sections"), lane("audio"), lane("audio-1", false, 90.0)}), CueList{});
    ASSERT_EQ(layout.rows().size(), 3u);
    EXPECT_DOUBLE_EQ(layout.topOf("events"), 0);
    EXPECT_DOUBLE_EQ(layout.topOf("audio"), 48);
    EXPECT_DOUBLE_EQ(layout.topOf("audio-1"), 48 + 41.4);
    // The events row also starts at 0, so this result alone does not tell a missing lane from the
    // first row.
    EXPECT_DOUBLE_EQ(layout.topOf("sections"), 0) << "not a row";
    EXPECT_DOUBLE_EQ(layout.totalHeight(), 48 + 41.4 + 90);

    // A 400 px canvas leaves 292 px for the lanes.
    EXPECT_DOUBLE_EQ(laneContentHeight(400, 250, false), 292);
    // The bar adds 12 px to the rows: 290 + 12 = 302, more than the 292 available. When the rows
    // need less than is available, the content fills the space instead.
    EXPECT_DOUBLE_EQ(laneContentHeight(400, 290, true), 302);
    EXPECT_DOUBLE_EQ(laneContentHeight(300, 250, false), 250);
    EXPECT_DOUBLE_EQ(laneContentHeight(300, 250, true), 262);
    EXPECT_FALSE(overflowsVertically(400, 290, false));
    EXPECT_TRUE(overflowsVertically(400, 290, true));
}

} // namespace
} // namespace vensara
