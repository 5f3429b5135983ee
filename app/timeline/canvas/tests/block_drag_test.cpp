// Moving and resizing blocks: snapping, the free gap, the target lane and the bounds of a dragged edge.
#include "block_drag.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

constexpr Ms kLength = 60000;
constexpr double kWidth = 600; // 100 ms per px

// The default lane is `backing-1` even for lyrics; the tests below still expect a lyric on
// `lyrics`, so its lane comes from its kind and not from this argument.
Cue cue(std::string id, EventKind kind, Ms time, Ms duration, std::string lane = "backing-1",
        Ms audioDuration = 0, Ms offset = 0) {
    CueData d;
    d.id = std::move(id);
    d.kind = kind;
    d.timeMs = time;
    d.durationMs = duration;
    d.laneId = std::move(lane);
    d.audioDurationMs = audioDuration;
    d.offsetMs = offset;
    if (kind == EventKind::audio || kind == EventKind::backing) {
        d.audioId = "clip-" + d.id;
    }
    return Cue(std::move(d));
}

const Cue& byId(const CueList& cues, std::string_view id) {
    for (const Cue& c : cues) {
        if (c.id() == id) {
            return c;
        }
    }
    throw std::out_of_range(std::string(id));
}

LaneList lanes(std::initializer_list<const char*> ids) {
    std::vector<TimelineLane> out;
    for (const char* id : ids) {
        out.push_back({.id = id, .name = id});
    }
    return LaneList(out);
}

// No snapping field is set, and the tables rely on that: 4100 ms is on no grid line and has to
// come back as it is.
SnapRule noSnap() {
    return SnapRule{.lengthMs = kLength, .contentWidth = kWidth};
}

TEST(SnapRule, SnapsToBeatsToTheGridStepOrNotAtAll) {
    // At 120 beats a minute a beat is 500 ms, so 750 lies exactly between 500 and 1000 and goes to
    // the later one.
    const auto map = std::make_shared<const TempoMap>(120, 4, 4, CueList{}, kLength);
    struct Case {
        const char* what;
        bool snap;
        bool metronome;
        Ms t;
        Ms expected;
    };
    // The second flag chooses between beats and grid and counts only when the first is on: with
    // snapping off, 741 comes back although the metronome flag and a tempo map are there. On the
    // 2000-ms grid 2900 is 1.45 steps and goes down, 3000 is 1.5 and goes up.
    const Case cases[] = {
        {"off: whole milliseconds", false, true, 741, 741},
        {"beats: the nearer beat", true, true, 740, 500},
        {"beats: the later of two equally near", true, true, 750, 1000},
        {"grid: 2000 ms lines on 600 px", true, false, 2900, 2000},
        {"grid: half a step rounds up", true, false, 3000, 4000},
    };
    for (const Case& c : cases) {
        const SnapRule rule{c.snap, c.metronome, map, kLength, kWidth};
        EXPECT_EQ(rule.snapped(c.t), c.expected) << c.what;
    }
}

TEST(RoomFor, KeepsASpannedCueInsideItsFreeGap) {
    const CueList song({cue("a", EventKind::lyric, 1000, 1000), cue("b", EventKind::lyric, 5000, 1000),
                        cue("c", EventKind::lyric, 9000, 500), cue("m", EventKind::note, 0, 0)});
    const Cue mover = cue("x", EventKind::lyric, 2500, 1000);
    struct Case {
        const char* what;
        Cue cue;
        Ms wanted;
        Ms anchor;
        std::optional<Ms> expected;
    };
    // The anchor chooses the gap and the wanted time is then held inside it. Anchored at 2500, a
    // 1000-ms cue may start from 2000 to 4000, so 4800 becomes 4000 and 100 becomes 2000. Anchored
    // at 4500 it would run to 5500, over `b`, and there is no answer. A span of 3500 cannot fit
    // the 3000 ms between `b` and `c`.
    const Case cases[] = {
        {"inside the gap", mover, 3000, 2500, 3000},
        {"stops touching the right neighbour", mover, 4800, 2500, 4000},
        {"stops touching the left neighbour", mover, 100, 2500, 2000},
        {"an anchor overlapping a neighbour does not move", mover, 3000, 4500, std::nullopt},
        {"a gap shorter than the span", cue("x", EventKind::lyric, 6000, 3500), 6500, 6000, std::nullopt},
        {"after the last cue only the start is held", mover, 20000, 9600, 20000},
        {"after the last cue it stops at its end", mover, 9200, 9600, 9500},
        {"a cue without a span fits anywhere", cue("y", EventKind::note, 0, 0), 5200, 0, 5200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roomFor(song, c.cue, "lyrics", c.wanted, c.anchor), c.expected) << c.what;
    }
}

struct MoveCase {
    const char* what;
    std::string id;
    double toX; // the pointer's x; the drag began at 100
    double toY; // in the lane content
    std::optional<MovePlace> expected;
};

TEST(CueMove, FindsTheTimeAndTheLaneOfEachUpdate) {
    const LaneList rows = lanes({"events", "lyrics", "audio", "audio-1", "audio-2", "backing", "backing-1"});
    // `a2` blocks `audio-2` only from 20000 to 22000. `long` ends 10 s short of an hour, which is
    // what limits its move, not the 60-s length.
    const CueList song({
        cue("l1", EventKind::lyric, 1000, 1000),
        cue("l2", EventKind::lyric, 3000, 1000),
        cue("a1", EventKind::audio, 10000, 2000, "audio-1", 2000),
        cue("a2", EventKind::audio, 20000, 2000, "audio-2", 2000),
        cue("e1", EventKind::tempo, 4000, 0, "events"),
        cue("mk", EventKind::note, 8000, 0, "backing-1"),
        cue("long", EventKind::backing, 0, 0, "backing-1", 3590000),
    });
    const LaneLayout layout(rows, song);
    const double audio2 = layout.rowOf("audio-2")->top + 5;
    const double backing1 = layout.rowOf("backing-1")->top + 5;
    const double lyrics = layout.rowOf("lyrics")->top + 5;
    // Each wanted time is the cue's own plus 100 ms per px from x 100. `l1` wants 1000 + 3000 =
    // 4000, but `l2` starts at 3000, so it stops at 2000. `a1` moved by 100 px wants 20000, where
    // `a2` sits in `audio-2`; it keeps that time but stays in `audio-1`. `mk` moved to x 0 would
    // reach -2000 and is held at 0.
    const MoveCase cases[] = {
        {"a lyric dragged into its neighbour stops touching it", "l1", 100 + 30, lyrics,
         MovePlace{2000, "lyrics"}},
        {"a lyric keeps its lane over another row", "l1", 100 + 5, audio2, MovePlace{1500, "lyrics"}},
        {"an audio cue takes a free sublane under the pointer", "a1", 100 + 20, audio2,
         MovePlace{12000, "audio-2"}},
        {"an occupied sublane keeps the cue in its own gap", "a1", 100 + 100, audio2,
         MovePlace{20000, "audio-1"}},
        {"an audio cue never changes family", "a1", 100, backing1, MovePlace{10000, "audio-1"}},
        {"a marker takes the row of its family", "mk", 100 + 10, backing1, MovePlace{9000, "backing-1"}},
        {"a marker dragged in the header keeps its lane", "mk", 100 - 100, -40, MovePlace{0, "backing-1"}},
        {"an event keeps the events lane", "e1", 100 + 1, audio2, MovePlace{4100, "events"}},
        {"a move is clamped to the timeline's length", "e1", 100 + 10000, 0, MovePlace{kLength, "events"}},
        {"a clip stays within one hour", "long", 100 + 500, backing1, MovePlace{10000, "backing-1"}},
    };
    for (const MoveCase& c : cases) {
        const Cue& current = byId(song, c.id);
        const CueMove move(current, 100, kLength, kWidth);
        EXPECT_EQ(move.update(current, song, layout, noSnap(), c.toX, c.toY), c.expected) << c.what;
    }
}

TEST(CueMove, ACueOverlappingItsNeighbourStaysPut) {
    // `l1` runs from 1000 to 4000 over the whole of `l2`, so its own place lies in no free gap and
    // the move has nothing to offer.
    const CueList song({cue("l1", EventKind::lyric, 1000, 3000), cue("l2", EventKind::lyric, 2000, 1000)});
    const LaneLayout layout(lanes({"lyrics"}), song);
    const CueMove move(byId(song, "l1"), 0, kLength, kWidth);
    EXPECT_EQ(move.update(byId(song, "l1"), song, layout, noSnap(), 10, 5), std::nullopt);
}

TEST(CueMove, WorksFromTheRebuiltCueAndSnaps) {
    const auto map = std::make_shared<const TempoMap>(120, 4, 4, CueList{}, kLength);
    const SnapRule beats{true, true, map, kLength, kWidth};
    const CueList song({cue("l1", EventKind::lyric, 1000, 400)});
    const LaneLayout layout(lanes({"lyrics"}), song);
    const CueMove move(byId(song, "l1"), 0, kLength, kWidth);
    // 1000 + 23 px × 100 ms = 3300 → beat 3500; the page moved the cue meanwhile, which changes nothing of
    // it.
    const Cue rebuilt = byId(song, "l1").at(2000);
    const CueList moved({rebuilt});
    // Counted from the rebuilt cue's 2000 the drag would reach 4300 and snap to 4500, so 3500
    // shows that the time at the press is used.
    EXPECT_EQ(move.update(rebuilt, moved, layout, beats, 23, 5), (MovePlace{3500, "lyrics"}));
}

struct ResizeCase {
    const char* what;
    std::string id;
    CueEdge edge;
    double dx; // pointer movement in px (100 ms each)
    std::optional<ResizePlace> expected;
};

TEST(CueResize, StopsAtNeighboursFloorsClipEndsAndTheLength) {
    // The three sections follow on without a gap, so widening one has to take from its neighbour.
    // The clip of `b1` would run from 22000 - 2000 = 20000 to 28000, the limits for its two edges.
    const CueList song({
        cue("l1", EventKind::lyric, 1000, 1000),
        cue("l2", EventKind::lyric, 5000, 1000),
        cue("s1", EventKind::section, 0, 10000),
        cue("s2", EventKind::section, 10000, 600),
        cue("s3", EventKind::section, 10600, 49400),
        // A clip of 8 s of which 2 s to 6 s are heard.
        cue("b1", EventKind::backing, 22000, 4000, "backing-1", 8000, 2000),
    });
    // Sections keep 1000 ms, or their own span if shorter: `s2` keeps 600. Its start may go back
    // to 1000, leaving `s1` its floor, so it spans 10600 - 1000 = 9600. Its end may go to 59000, a
    // floor short of where `s3` ends. Lyrics keep 100 ms and stop at the sibling instead.
    const ResizeCase cases[] = {
        {"an end edge never makes a block shorter than 100 ms", "l1", CueEdge::end, -50,
         ResizePlace{1000, 100}},
        {"an end edge stops at the next sibling", "l1", CueEdge::end, 50, ResizePlace{1000, 4000}},
        {"a start edge stops at the previous sibling's end", "l2", CueEdge::start, -50,
         ResizePlace{2000, 4000}},
        {"a start edge keeps the end in place", "l2", CueEdge::start, 5, ResizePlace{5500, 500}},
        {"the last cue stretches to the length and no further", "l2", CueEdge::end, 1000,
         ResizePlace{5000, kLength - 5000}},
        {"a start edge stops at 0 for the first cue", "l1", CueEdge::start, -50, ResizePlace{0, 2000}},
        {"a section keeps its floor of 1000 ms", "s1", CueEdge::end, -200, ResizePlace{0, 1000}},
        {"a short section's floor is its own span", "s2", CueEdge::start, 50, ResizePlace{10000, 600}},
        {"a section's start stops at the previous section's floor", "s2", CueEdge::start, -200,
         ResizePlace{1000, 9600}},
        {"a section's end reaches into the next one down to that one's floor", "s2", CueEdge::end, 1000,
         ResizePlace{10000, 59000 - 10000}},
        {"a backing track's start stops at its clip", "b1", CueEdge::start, -100, ResizePlace{20000, 6000}},
        {"a backing track's end stops at its clip", "b1", CueEdge::end, 100, ResizePlace{22000, 6000}},
    };
    for (const ResizeCase& c : cases) {
        const Cue& current = byId(song, c.id);
        const CueResize resize(current, c.edge, 0, kLength, kWidth);
        EXPECT_EQ(resize.update(current, song, noSnap(), c.dx, kLength), c.expected) << c.what;
    }
}

TEST(CueResize, ReportsNothingWhenANeighbourAlreadyOverlaps) {
    // The overlap leaves no valid place for either edge. `l1` must end at 1100 or later for its
    // 100 ms but by 1050 for `l2`; `l2` must start at 4000 or later, after `l1`, but ends at 2050.
    const CueList song({cue("l1", EventKind::lyric, 1000, 3000), cue("l2", EventKind::lyric, 1050, 1000)});
    const CueResize end(byId(song, "l1"), CueEdge::end, 0, kLength, kWidth);
    EXPECT_EQ(end.update(byId(song, "l1"), song, noSnap(), 5, kLength), std::nullopt);
    const CueResize start(byId(song, "l2"), CueEdge::start, 0, kLength, kWidth);
    EXPECT_EQ(start.update(byId(song, "l2"), song, noSnap(), -5, kLength), std::nullopt);
}

TEST(CueResize, AClipEndingAtTheHourKeepsItsStartSoThatTheSongStaysStorable) {
    const Ms audio = 10000;
    // With a duration of 0 the clip is heard whole: the span expected below is the audio's 10000
    // ms.
    const Cue clip = cue("b1", EventKind::backing, kMaxTimelineMs - audio, 0, "backing-1", audio);
    const CueList song({clip});
    const SnapRule snap{.lengthMs = kMaxTimelineMs, .contentWidth = kWidth};
    // The drag asks for a later start; the answer is the old place and not an empty one.
    const CueResize resize(clip, CueEdge::start, 0, kMaxTimelineMs, kWidth);
    // One pixel is 6 s here.
    EXPECT_EQ(resize.update(clip, song, snap, 1, kMaxTimelineMs),
              (ResizePlace{kMaxTimelineMs - audio, audio}));
}

TEST(CueResize, SnapsTheDraggedEdge) {
    const SnapRule grid{.snapToGrid = true, .lengthMs = kLength, .contentWidth = kWidth};
    const CueList song({cue("l1", EventKind::lyric, 1000, 1000)});
    // The edge is snapped and not the span, which becomes 4000 - 1000 = 3000, no multiple of the
    // grid step.
    const CueResize resize(byId(song, "l1"), CueEdge::end, 0, kLength, kWidth);
    // 2000 + 13 px = 3300 → the 2000-ms grid line at 4000.
    EXPECT_EQ(resize.update(byId(song, "l1"), song, grid, 13, kLength), (ResizePlace{1000, 3000}));
}

} // namespace
} // namespace vensara
