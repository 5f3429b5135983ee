/*
 * Pins the step choices and thinning rules of the timeline grid with hand-worked numbers: ruler
 * ticks and grid lines, beat lines and their labels, and the columns of a waveform. The functions
 * are called directly, without a widget. The beat tests chain two of them, since beatLabels works
 * on the lines that beatLines has kept.
 */
#include "timeline_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vensara {
namespace {

TEST(TimelineSteps, RulerStepAndGridSpacingFollowTheLengthAndWidth) {
    struct Case {
        Ms lengthMs;
        double width;
        Ms ruler;
        double grid;
    };
    // At 60000 ms on 600 px a pixel is 100 ms, so the ruler step of 10000 is 100 px and the grid's
    // 2000 is 20 px. In the last case the ruler step is 50 px and the grid is 160000 ms, 13.3 px,
    // because half of that would fall under 12 px.
    const Case cases[] = {
        {60000, 600, 10000, 2000},     {60000, 1200, 5000, 1000},      {240000, 1200, 30000, 10000},
        {3600000, 600, 600000, 80000}, {1000, 600, 200, 40},           {2000, 100, 2000, 400},
        {2000, 40, 2000, 800},         {7200000, 600, 600000, 160000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lengthMs << " ms on " << c.width << " px");
        EXPECT_EQ(rulerStep(c.lengthMs, c.width), c.ruler);
        EXPECT_DOUBLE_EQ(gridSpacing(c.lengthMs, c.width), c.grid);
    }
}

TEST(TimelineSteps, GridLinesAreNeverCloserThanTwelvePixels) {
    for (const Ms length : {1000, 7000, 60000, 185000, 999999, 3600000}) {
        for (double width = 100; width < 40000; width *= 1.37) {
            const double px = gridSpacing(length, width) * width / static_cast<double>(length);
            EXPECT_GE(px, 12) << length << " ms on " << width << " px";
        }
    }
    // A zero width can never reach 12 px; the step must still come back.
    EXPECT_DOUBLE_EQ(gridSpacing(60000, 0), 10000);
}

TEST(TimelineSteps, RulerTicksAndGridLinesStopAtTheLength) {
    const auto ticks = rulerTicks(60000, 600, 0, 600);
    // A step of 10000 ms over 60000 counts both ends: 0 to 60 s is seven ticks.
    ASSERT_EQ(ticks.size(), 7u);
    EXPECT_EQ(ticks.front(), (RulerTick{0, "00:00"}));
    EXPECT_EQ(ticks[1], (RulerTick{100, "00:10"}));
    EXPECT_EQ(ticks.back(), (RulerTick{600, "01:00"}));

    const auto fine = rulerTicks(1000, 600, 0, 600);
    ASSERT_EQ(fine.size(), 6u);
    EXPECT_EQ(fine[1], (RulerTick{120, "00:00.200"}));
    EXPECT_EQ(fine.back(), (RulerTick{600, "00:01.000"}));

    const auto lines = gridLineXs(60000, 600, 0, 600);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_DOUBLE_EQ(lines[1], 20);
    EXPECT_DOUBLE_EQ(lines.back(), 600);
    // The last line is at 60000 ms; the next would be 62000, past 61000, though the range asked
    // for reaches 1000 px.
    EXPECT_EQ(gridLineXs(61000, 600, 0, 1000).size(), 31u) << "nothing past the length";

    // Only what is on screen.
    const auto visible = rulerTicks(60000, 600, 250, 450);
    // Ticks are 100 px apart, so 250 to 450 holds those at 300 and 400; the grid's 20 px lines run
    // from 260 to 440.
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].label, "00:30");
    EXPECT_EQ(gridLineXs(60000, 600, 250, 450).size(), 10u);
}

struct BeatCase {
    const char* what;
    int beatsPerBar;
    // A value of 0.04 makes a beat 20 px and a 4/4 bar 80 px.
    double pixelsPerMs; // 120 BPM: a beat every 500 ms
    std::vector<std::pair<bool, double>> firstLines;
    std::vector<std::string> firstLabels;
};

TEST(BeatGrid, LinesAndLabelsAreThinnedByTheirDistances) {
    const BeatCase cases[] = {
        {"beats 20 px apart in 4/4: only each bar's third beat is labelled",
         4,
         0.04,
         {{true, 0}, {false, 20}, {false, 40}, {false, 60}, {true, 80}},
         {"1.1", "2.1", "3.1"}},
        {"one beat per bar: every beat a bar, no beat labels, no \".1\"",
         1,
         0.06,
         {{true, 0}, {true, 30}, {true, 60}},
         {"1", "2", "3"}},
        {"bars 5 px apart: every other one is dropped, measured from the kept one",
         1,
         0.01,
         {{true, 0}, {true, 10}, {true, 20}},
         {"1", "7", "13"}},
        {"beats 7 px apart: inner beats go, bars 28 px apart stay",
         4,
         0.014,
         {{true, 0}, {true, 28}, {true, 56}},
         {"1", "2", "3"}},
    };
    for (const BeatCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TempoMap map(120, c.beatsPerBar, 4, CueList{}, 60000);
        const auto lines = beatLines(map, c.pixelsPerMs);
        // Only the start of the list is pinned; the assertion also keeps the indexing below in
        // range.
        ASSERT_GE(lines.size(), c.firstLines.size());
        for (std::size_t i = 0; i < c.firstLines.size(); ++i) {
            EXPECT_EQ(lines[i].bar, c.firstLines[i].first) << i;
            EXPECT_NEAR(lines[i].x, c.firstLines[i].second, 1e-9) << i;
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_LT(lines[i - 1].x, lines[i].x);
        }
        const auto labels = beatLabels(lines, c.beatsPerBar);
        ASSERT_GE(labels.size(), c.firstLabels.size());
        for (std::size_t i = 0; i < c.firstLabels.size(); ++i) {
            // Bar labels come ahead of beat labels in the list: in the first case 1.3 stands at 40
            // px, yet the second label expected is 2.1 at 80 px.
            EXPECT_TRUE(labels[i].bar);
            EXPECT_EQ(labels[i].text, c.firstLabels[i]);
        }
    }
}

TEST(BeatGrid, BeatLabelsKeepTwentyEightPixelsFromEveryPlacedLabel) {
    const TempoMap map(120, 4, 4, CueList{}, 60000);
    const auto lines = beatLines(map, 0.04);
    const auto labels = beatLabels(lines, 4);
    std::vector<std::string> beats;
    for (const BeatLabel& label : labels) {
        if (!label.bar) {
            beats.push_back(label.text);
        }
        for (const BeatLabel& other : labels) {
            if (&other != &label && !(label.bar && other.bar)) {
                EXPECT_GE(std::abs(label.x - other.x), 28) << label.text << " " << other.text;
            }
        }
    }
    ASSERT_GE(beats.size(), 2u);
    // 1.2 at 20 px is too close to 1.1, 1.3 at 40 px has 40 px on both sides, and 1.4 at 60 px is
    // only 20 px from 2.1.
    EXPECT_EQ(beats[0], "1.3");
    EXPECT_EQ(beats[1], "2.3");
}

TEST(WaveColumns, OnePairPerColumnAtLeastOnePixelTall) {
    // Height 20: mid 10.
    const std::vector<float> peaks{-0.5f, 0.5f, 0.0f, 0.0f, -3.0f, 2.0f, -0.25f, 0.75f};
    const auto whole = waveColumns(peaks, 0, 1, 4, 20, 0, 4);
    ASSERT_EQ(whole.size(), 4u);
    // The pair -0.5, 0.5 reaches 5 px either side of the middle; a column holds its centre x, its
    // top and its bottom.
    EXPECT_EQ(whole[0], (WaveColumn{0.5, 5, 15}));
    EXPECT_EQ(whole[1], (WaveColumn{1.5, 10, 11})) << "silence draws the middle row";
    EXPECT_EQ(whole[2], (WaveColumn{2.5, 0, 20})) << "peaks beyond 1 stand at the edges";
    EXPECT_EQ(whole[3], (WaveColumn{3.5, 2.5, 12.5}));

    // A trimmed clip stretches its part over the block.
    const auto trimmed = waveColumns(peaks, 0.5, 1, 4, 20, 0, 4);
    ASSERT_EQ(trimmed.size(), 4u);
    // The range 0.5 to 1 keeps the last two pairs, and each fills two of the four columns.
    EXPECT_EQ(trimmed[0], (WaveColumn{0.5, 0, 20}));
    EXPECT_EQ(trimmed[3], (WaveColumn{3.5, 2.5, 12.5}));

    EXPECT_EQ(waveColumns(peaks, 0, 1, 400, 20, 100, 103).size(), 3u) << "only the columns on screen";
    // No peaks, a block narrower than one column and an empty range each give no columns.
    EXPECT_TRUE(waveColumns({}, 0, 1, 4, 20, 0, 4).empty());
    EXPECT_TRUE(waveColumns(peaks, 0, 1, 0.5, 20, 0, 4).empty());
    EXPECT_TRUE(waveColumns(peaks, 0.5, 0.5, 4, 20, 0, 4).empty());
    // NaN and infinity draw as silence, so neither comes out as a coordinate.
    const std::vector<float> damaged{std::nanf(""), INFINITY};
    EXPECT_EQ(waveColumns(damaged, 0, 1, 1, 20, 0, 1)[0], (WaveColumn{0.5, 10, 11}));
}

} // namespace
} // namespace vensara
