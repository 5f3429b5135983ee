// The scene's marks around the blocks: where each kind stands, edge strips, numbers by the jump target, the
// cut line, the stacking that hit tests meet, and the hit index agreeing with a plain scan.
#include "canvas_scene.h"
#include "scene_hit_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vensara {
namespace {

Cue cue(CueData d) {
    return Cue(std::move(d));
}

// Keeps the inputs of a scene alive next to the scene itself. The scale is 60000 ms over 600 px,
// or 100 ms per pixel, so a cue at 30000 ms starts at x 300. Members are destroyed in reverse
// order: the scene goes first, then the layout, then the data they were built from.
struct Built {
    CueList cues;
    LaneList lanes;
    LanePalette palette;
    WaveformMap waveforms;
    std::unique_ptr<LaneLayout> layout;
    std::unique_ptr<CanvasScene> scene;

    Built(CueList c, CueMarkInputs marks, std::optional<std::string> selected = {})
        : cues(std::move(c))
        , lanes(defaultLanes()) {
        layout = std::make_unique<LaneLayout>(lanes, cues);
        scene = std::make_unique<CanvasScene>(SceneInputs{.cues = cues,
                                                          .layout = *layout,
                                                          .palette = palette,
                                                          .waveforms = waveforms,
                                                          .lengthMs = 60000,
                                                          .contentWidth = 600,
                                                          .laneContentHeight = 500,
                                                          .selectedCueId = std::move(selected),
                                                          .marks = std::move(marks)});
    }
};

// The two notes share 5000 ms and stand in the list as n2, n1, so numbering by list order and
// numbering by id give different results. The lyrics are 50 px and 20 px wide, one on each side of
// the width at which edge strips appear.
CueList song() {
    return CueList{
        cue({.id = "s1", .name = "Intro", .timeMs = 0, .kind = EventKind::section, .durationMs = 30000}),
        cue({.id = "s2", .name = "Out", .timeMs = 30000, .kind = EventKind::section, .durationMs = 30000}),
        cue({.id = "l1", .name = "Wide", .timeMs = 1000, .kind = EventKind::lyric, .durationMs = 5000}), // 50
                                                                                                         // px
        cue({.id = "l2",
             .name = "Thin",
             .timeMs = 10000,
             .kind = EventKind::lyric,
             .durationMs = 2000}), // 20 px
        cue({.id = "e1", .timeMs = 1000, .kind = EventKind::tempo, .laneId = "events", .tempo = 90}),
        cue({.id = "n2", .name = "B", .timeMs = 5000, .kind = EventKind::note, .laneId = "backing-1"}),
        cue({.id = "n1", .name = "A", .timeMs = 5000, .kind = EventKind::note, .laneId = "backing-1"}),
    };
}

TEST(BlockScene, EachKindStandsInItsPlaceWithItsKeys) {
    Built b(song(), {.jumpTarget = JumpTarget::markers});
    const CanvasScene& s = *b.scene;
    struct Case {
        const char* key;
        bool present;
    };
    // The 20 px lyric is too thin for strips. Section numbers are missing because markers are the
    // jump target here, and the cut line because no cutting is set.
    const Case cases[] = {
        {"clip-l1", true},
        {"edge-start-l1", true},
        {"edge-end-l1", true},
        {"edge-start-l2", false},
        {"clip-e1", true},
        {"marker-n1", true},
        {"clip-s1", true},
        {"edge-end-s1", true},
        {"section-number-1", false},
        {"cut-line", false},
        {"recording-preview", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.find(c.key) != nullptr, c.present) << c.key;
    }
    EXPECT_EQ(s.label(*s.find("marker-n1")), "1. A");
    EXPECT_EQ(s.label(*s.find("marker-n2")), "2. B") << "equal times numbered by id";
    EXPECT_EQ(s.label(*s.find("clip-e1")), "90 BPM");
    // With 12 px above it in a 48 px row, a centred pill is 24 px high: (48 - 24) / 2 = 12.
    EXPECT_EQ(s.find("clip-e1")->rect.y, b.layout->topOf("events") + 12)
        << "one event centred in a 48-px row";
}

TEST(BlockScene, SectionsAreNumberedOnlyWhileTheyAreTheJumpTargetAndShowTheCutLineWhileShiftIsHeld) {
    Built b(song(),
            {.jumpTarget = JumpTarget::sections, .hoveredCueId = "s2", .hoverX = 120, .cutting = true});
    const CanvasScene& s = *b.scene;
    ASSERT_TRUE(s.find("section-number-2"));
    EXPECT_EQ(s.label(*s.find("marker-n1")), "A");
    const SceneItem* line = s.find("cut-line");
    ASSERT_TRUE(line);
    // hoverX counts from the block's left edge, not from the start of the song: s2 starts at 30000
    // ms, x 300, so the line stands at 420.
    EXPECT_DOUBLE_EQ(line->rect.x, 300 + 120);
    // Here 300 + 900 = 1200 lies past the end of s2 at 60000 ms, so the line stops at the block's
    // right edge, x 600.
    Built clamped(song(), {.hoveredCueId = "s2", .hoverX = 900, .cutting = true});
    EXPECT_DOUBLE_EQ(clamped.scene->find("cut-line")->rect.x, 600) << "clamped to the block";
    Built without(song(), {.hoveredCueId = "s2", .hoverX = 120, .cutting = false});
    EXPECT_FALSE(without.scene->find("cut-line"));
}

// Markers and sections keep different orders in header(): markers are sorted by time, while
// sections stay in list order and carry their rank by time in their number. In the shuffled case
// the first section is step 11, so it comes first with number 12.
TEST(BlockScene, MarksAreNumberedByTimeWhateverTheListOrderAndEachLabelStopsAtTheNextMark) {
    // Times in 100 ms steps (1 px) from a permutation of 0..11; ties broken by id.
    struct Case {
        const char* what;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"in time order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"two runs", {6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5}},
        {"shuffled", {11, 3, 9, 0, 7, 1, 10, 5, 2, 8, 4, 6}},
        {"backwards", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        CueList cues;
        for (const int step : c.steps) {
            // Times within a case all differ, so no tie falls to the ids. As strings, m10 sorts
            // before m2, so numbering the sections by id alone would fail the check.
            const std::string id = "m" + std::to_string(step);
            cues = cues.pushBack(cue({.id = id, .name = "M", .timeMs = step * 100, .kind = EventKind::note}));
            cues = cues.pushBack(
                cue({.id = "s" + id, .timeMs = step * 100, .kind = EventKind::section, .durationMs = 100}));
        }
        Built b(cues, {.jumpTarget = JumpTarget::sections});
        std::vector<int> markers;
        std::vector<int> sections;
        std::vector<double> rooms;
        for (const SceneItem& item : b.scene->header()) {
            if (item.kind == SceneItemKind::marker) {
                // Markers get a number even though sections are the jump target; only the label
                // leaves it out, as the last check in this loop shows.
                markers.push_back(item.number);
                rooms.push_back(item.labelRoom);
            } else if (item.kind == SceneItemKind::sectionBlock) {
                sections.push_back(item.number);
            }
        }
        ASSERT_EQ(markers.size(), 12u) << c.what;
        for (std::size_t k = 0; k < markers.size(); ++k) {
            EXPECT_EQ(markers[k], static_cast<int>(k + 1)) << c.what << ": markers stand in time order";
            EXPECT_EQ(sections[k], c.steps[k] + 1) << c.what << ": sections keep the list order";
        }
        // The first two markers, at 0 and 100 ms, are 1 px apart, which is all the room the first
        // label has.
        EXPECT_DOUBLE_EQ(rooms[0], 1) << c.what;
        EXPECT_EQ(rooms.back(), std::numeric_limits<float>::infinity())
            << c.what << ": the last has no bound";
        EXPECT_EQ(b.scene->label(*b.scene->find("marker-m0")), "M") << c.what;
    }
}

// At 20 px, l2 normally has no strips. Resizing makes an exception, so the strip being dragged
// does not vanish as the block gets thin; a plain move makes none.
TEST(BlockScene, AThinBlockKeepsItsEdgeStripsWhileItIsResized) {
    Built b(song(), {.draggedCueId = "l2", .resizing = true});
    EXPECT_TRUE(b.scene->find("edge-start-l2"));
    Built moved(song(), {.draggedCueId = "l2", .resizing = false});
    EXPECT_FALSE(moved.scene->find("edge-start-l2"));
}

TEST(BlockScene, HitTestsMeetThePlayheadThenPillThenEdgeThenBlock) {
    CueList cues = song();
    // A chord under the playhead at 0: the playhead's column first, then the edge strip, then the block.
    cues = cues.pushBack(
        cue({.id = "c1", .name = "Am", .timeMs = 0, .kind = EventKind::chord, .durationMs = 10000}));
    Built b(cues, {});
    const LaneRow& chords = *b.layout->rowOf("chords");
    const double mid = chords.top + chords.height / 2;
    // The chord spans x 0 to 100, so x 95 falls in its end strip and x 50 between the strips.
    EXPECT_EQ(b.scene->hitLanes(2, mid)->kind, SceneItemKind::playheadLanes);
    EXPECT_EQ(b.scene->hitLanes(95, mid)->kind, SceneItemKind::endEdge);
    EXPECT_EQ(b.scene->hitLanes(50, mid)->kind, SceneItemKind::block);
    const LaneRow& events = *b.layout->rowOf("events");
    // The tempo cue at 1000 ms starts at x 10, so x 12 is on its pill. At x 300 the row is empty
    // and the background answers.
    EXPECT_EQ(b.scene->hitLanes(12, events.top + 24)->kind, SceneItemKind::eventPill);
    EXPECT_EQ(b.scene->hitLanes(300, events.top + 24)->kind, SceneItemKind::laneContent);
}

TEST(SceneHitIndex, AgreesWithAScanFromTheTop) {
    std::mt19937 random(7);
    std::vector<SceneItem> items;
    items.push_back({.kind = SceneItemKind::laneContent, .rect = {0, 0, 5000, 400}});
    for (int i = 0; i < 3000; ++i) {
        const double x = std::uniform_real_distribution<double>(-50, 5000)(random);
        // Every fiftieth item is 2000 px wide among items of 60 px at most, so the index must also
        // find items far from their left edge.
        const double w = i % 50 == 0 ? 2000 : std::uniform_real_distribution<double>(0.5, 60)(random);
        const double y = std::uniform_int_distribution<int>(0, 7)(random) * 50;
        items.push_back({.kind = i % 7 == 0 ? SceneItemKind::recordingPreview : SceneItemKind::startEdge,
                         .rect = {x, y, w, 50}});
    }
    // Expected and actual results are compared as pointers into this vector, so it must not grow
    // once the index is built.
    const SceneHitIndex index(items, 5000);
    for (int q = 0; q < 2000; ++q) {
        // Points also fall outside the area, where the two sides must agree on an overhanging item
        // or on null.
        const double x = std::uniform_real_distribution<double>(-100, 5100)(random);
        const double y = std::uniform_real_distribution<double>(-10, 410)(random);
        const SceneItem* scanned = nullptr;
        // Later items lie on top, so the scan runs backwards and stops at the first match.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (!it->ignoresPointer() && it->rect.contains(x, y)) {
                scanned = &*it;
                break;
            }
        }
        ASSERT_EQ(index.topmostAt(x, y), scanned) << x << "," << y;
    }
}

} // namespace
} // namespace vensara
