/*
 * Builds whole scenes from lanes, cues and a palette, then examines their pieces in two ways: by
 * key, for place, colour and waveform, and by point, for which piece answers the pointer. A test
 * fills a SceneFixture and calls build(), then takes the expected row positions from a second
 * LaneLayout made from the same lanes and cues. The default scale is 60000 ms over 1200 px, so x
 * is the time divided by 50. Header and lanes are hit-tested separately, each with y counted from
 * its own top.
 */
#include "canvas_scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vensara {
namespace {

Cue cue(CueData data) {
    return Cue(std::move(data));
}

struct SceneFixture {
    LaneList lanes = defaultLanes();
    CueList cues;
    LanePalette palette;
    WaveformMap waveforms;
    Ms lengthMs = 60000;
    Ms positionMs = 0;
    double contentWidth = 1200;
    std::optional<std::string> selected;

    // The layout is a local that ends with this call, so the returned scene must already have
    // taken from it all it needs.
    CanvasScene build() const {
        const LaneLayout layout(lanes, cues);
        return CanvasScene(SceneInputs{.cues = cues,
                                       .layout = layout,
                                       .palette = palette,
                                       .waveforms = waveforms,
                                       .lengthMs = lengthMs,
                                       .positionMs = positionMs,
                                       .contentWidth = contentWidth,
                                       .laneContentHeight = 500,
                                       .selectedCueId = selected});
    }
};

// Packs a palette colour as opaque 0xAARRGGBB. Channels run from 0 to 1 and are rounded rather
// than cut off, so a value a hair under a whole step does not come out one too low.
std::uint32_t argbOf(const LanePalette& palette, std::string_view family) {
    const Colour c = palette.of(family);
    return 0xFF000000u | static_cast<std::uint32_t>(std::round(c.red * 255)) << 16 |
           static_cast<std::uint32_t>(std::round(c.green * 255)) << 8 |
           static_cast<std::uint32_t>(std::round(c.blue * 255));
}

TEST(CanvasScene, BlocksStandInTheirLaneRowsOrCompactInTheirGroup) {
    SceneFixture f;
    std::vector<TimelineLane> lanes = f.lanes.toVector();
    for (auto& l : lanes) {
        // Collapses backing and opens every other lane, so the backing-1 cue has no row of its own
        // to stand in.
        l.collapsed = l.id == "backing";
    }
    f.lanes = LaneList(lanes);
    f.palette.overrides["lyrics"] = Colour::fromRgb(0x102030);
    f.cues = CueList{
        cue({.id = "ly", .timeMs = 6000, .kind = EventKind::lyric, .durationMs = 3000}),
        cue({.id = "a1",
             .timeMs = 30000,
             .kind = EventKind::audio,
             .audioId = "x",
             .audioDurationMs = 12000,
             .durationMs = 6000,
             .offsetMs = 3000,
             .laneId = "audio-1"}),
        cue({.id = "lost",
             .timeMs = 0,
             .kind = EventKind::audio,
             .audioDurationMs = 1000,
             .laneId = "audio-7"}),
        cue({.id = "bk",
             .timeMs = 12000,
             .kind = EventKind::backing,
             .audioDurationMs = 6000,
             .laneId = "backing-1"}),
        cue({.id = "ch", .timeMs = 500, .kind = EventKind::chord}),
        cue({.id = "s1", .timeMs = 0, .kind = EventKind::section, .durationMs = 60000}),
        cue({.id = "ev", .timeMs = 500, .kind = EventKind::tempo, .tempo = 90}),
    };
    f.waveforms["x"] = std::make_shared<const std::vector<float>>(std::vector<float>{-0.5f, 0.5f});
    f.selected = "a1";
    const CanvasScene scene = f.build();
    const LaneLayout layout(f.lanes, f.cues);

    const SceneItem* lyric = scene.find("clip-ly");
    ASSERT_TRUE(lyric);
    // 6000 / 50 = 120 for x and 3000 / 50 = 60 for the width.
    EXPECT_EQ(lyric->rect, (SceneRect{120, layout.topOf("lyrics"), 60, 48}));
    EXPECT_EQ(lyric->colour, 0xFF102030u);
    EXPECT_FALSE(lyric->compact);

    const SceneItem* audio = scene.find("clip-a1");
    ASSERT_TRUE(audio);
    // The width comes from the 6000 ms the clip plays, not from the 12000 ms length of its audio.
    EXPECT_EQ(audio->rect, (SceneRect{600, layout.topOf("audio-1"), 120, 48}));
    EXPECT_TRUE(audio->selected);
    EXPECT_EQ(audio->colour, argbOf(f.palette, "audio"));
    // Compared by address: the scene hands out the fixture's own sample buffer, found through the
    // cue's audioId.
    EXPECT_EQ(scene.peaksOf(*audio), f.waveforms["x"].get());
    EXPECT_FALSE(scene.peaksOf(*scene.find("clip-ly")));
    // The clip starts 3000 ms into 12000 ms of audio, a quarter, and plays 6000 ms, so it ends at
    // 9000 / 12000 = 0.75.
    EXPECT_DOUBLE_EQ(audio->startFraction(), 0.25);
    EXPECT_DOUBLE_EQ(audio->endFraction(), 0.75);

    const SceneItem* lost = scene.find("clip-lost");
    ASSERT_TRUE(lost) << "a missing sublane draws in its group lane";
    EXPECT_TRUE(lost->compact);
    // A compact block is 10 px high and centred in the 41.4 px group row, which puts it 15.7 px
    // below the row's top.
    EXPECT_EQ(lost->rect, (SceneRect{0, layout.topOf("audio") + (41.4 - 10) / 2, 20, 10}));

    const SceneItem* backing = scene.find("clip-bk");
    ASSERT_TRUE(backing) << "a collapsed group's sublane cue draws in the group";
    EXPECT_TRUE(backing->compact);
    EXPECT_DOUBLE_EQ(backing->rect.y, layout.topOf("backing") + (41.4 - 10) / 2);

    EXPECT_DOUBLE_EQ(scene.find("clip-ch")->rect.width, 180) << "no span";

    const SceneItem* section = scene.find("clip-s1");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->kind, SceneItemKind::sectionBlock);
    // Sections stand in the header at y 34 to 64, not in a lane row.
    EXPECT_EQ(section->rect, (SceneRect{0, 34, 1200, 30}));
    EXPECT_FALSE(scene.find("empty-hint"));
}

TEST(CanvasScene, TheEmptySongShowsItsHintOnlyWhenNoTakeRuns) {
    SceneFixture f;
    const CanvasScene empty = f.build();
    ASSERT_TRUE(empty.find("empty-hint"));
    EXPECT_EQ(empty.find("empty-hint")->rect.x, 30);
    EXPECT_EQ(empty.hitLanes(40, 40)->kind, SceneItemKind::laneContent) << "the hint ignores the pointer";

    const LaneLayout layout(f.lanes, f.cues);
    // Built by hand because build() has no way to set takeRunning.
    const CanvasScene recording(SceneInputs{.cues = f.cues,
                                            .layout = layout,
                                            .palette = f.palette,
                                            .waveforms = f.waveforms,
                                            .lengthMs = 60000,
                                            .takeRunning = true});
    EXPECT_FALSE(recording.find("empty-hint"));
}

TEST(CanvasScene, HitTestsMeetTheTopmostPieceFirst) {
    SceneFixture f;
    f.positionMs = 30000; // x 600
    // The lyrics span x 540 to 660 and 600 to 720. They overlap at x 650, where the later one
    // wins, while x 590 lies on the first alone.
    f.cues = CueList{
        cue({.id = "s1", .timeMs = 0, .kind = EventKind::section, .durationMs = 60000}),
        cue({.id = "under", .timeMs = 27000, .kind = EventKind::lyric, .durationMs = 6000}),
        cue({.id = "over", .timeMs = 30000, .kind = EventKind::lyric, .durationMs = 6000}),
    };
    const CanvasScene scene = f.build();
    // Ten pixels below the row's top is well inside the 48 px lyrics row.
    const double lyricsY = LaneLayout(f.lanes, f.cues).topOf("lyrics") + 10;
    struct Case {
        bool header;
        double x;
        double y;
        std::string key;
    };
    // At x 601 the playhead's handle answers at y 10, but at y 40 the section does. Below the
    // section, at y 80, only the header background is left.
    const Case cases[] = {
        {true, 601, 10, "playhead-handle"},      {true, 601, 40, "clip-s1"},
        {true, 300, 10, "timeline-ruler"},       {true, 300, 80, "header"},
        {false, 601, lyricsY, "playhead-lanes"}, {false, 650, lyricsY, "clip-over"},
        {false, 590, lyricsY, "clip-under"},     {false, 900, lyricsY, "lane-content"},
    };
    for (const Case& c : cases) {
        const SceneItem* hit = c.header ? scene.hitHeader(c.x, c.y) : scene.hitLanes(c.x, c.y);
        ASSERT_TRUE(hit) << c.key;
        EXPECT_EQ(hit->key(), c.key) << c.x << "," << c.y;
    }
    // Unlike a point on empty background, a point outside the header or the lane content gives
    // null, so callers must check before using the result.
    EXPECT_FALSE(scene.hitHeader(300, 120)) << "outside the band";
    EXPECT_FALSE(scene.hitLanes(1300, 10)) << "outside the content";
}

} // namespace
} // namespace vensara
