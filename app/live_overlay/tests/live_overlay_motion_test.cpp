/*
 * Checks how shown values travel towards their targets, first for a single tweened value and then
 * for a whole scene rebuilt at a new position or size. Each test passes the time into every call,
 * so nothing waits and exact values can be compared. A move lasts 460 milliseconds, so the checks
 * cluster at its start, at 230 where it is halfway in time, and at its end. The scene tests build
 * their targets through liveScene and compare the frames with them.
 */
#include "live_overlay_motion.h"

#include "live_song.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

using std::chrono::milliseconds;

constexpr AnimationTime at(int ms) {
    return milliseconds(ms);
}

TEST(Tweened, HeadsForANewTargetOver460MillisecondsEasingOut) {
    Tweened<double> value(10);
    EXPECT_EQ(value.valueAt(at(0)), 10);
    EXPECT_FALSE(value.runningAt(at(0)));

    value.setTarget(20, at(1000));
    // The start already counts as running although nothing has moved yet, while at 1460, exactly
    // 460 later, the move is over.
    EXPECT_EQ(value.valueAt(at(1000)), 10);
    EXPECT_TRUE(value.runningAt(at(1000)));
    // Ease-out: the quarter of the time covers most of the way.
    EXPECT_DOUBLE_EQ(value.valueAt(at(1115)), 10 + 10 * (1 - 0.75 * 0.75 * 0.75 * 0.75 * 0.75));
    // Half the time leaves a half to the fifth power, 1/32, of the way to go: 19.6875.
    EXPECT_DOUBLE_EQ(value.valueAt(at(1230)), 10 + 10 * (1 - 1.0 / 32));
    EXPECT_EQ(value.valueAt(at(1460)), 20);
    EXPECT_FALSE(value.runningAt(at(1460)));
}

TEST(Tweened, NewTargetRestartsFromTheShownValueAndTheSameTargetLeavesItRunning) {
    Tweened<double> moved(0);
    moved.setTarget(100, at(0));
    // Copied in mid-move, so that both values share one start and differ only in the repeated
    // target.
    Tweened<double> untouched = moved;

    untouched.setTarget(100, at(230)); // a rebuild that changes nothing
    const double halfway = moved.valueAt(at(230));
    EXPECT_EQ(untouched.valueAt(at(300)), moved.valueAt(at(300)));
    // Had the repeated target restarted the move at 230, the value would still be short of 100
    // here.
    EXPECT_EQ(untouched.valueAt(at(460)), 100);

    // Turning round at 230 starts from 96.875 and takes a full 460 again, so the move is still
    // running at 689 and arrives at 690.
    moved.setTarget(-50, at(230));
    EXPECT_DOUBLE_EQ(moved.valueAt(at(230)), halfway);
    EXPECT_TRUE(moved.runningAt(at(689)));
    EXPECT_LT(moved.valueAt(at(689)), halfway);
    EXPECT_EQ(moved.valueAt(at(690)), -50);
}

TEST(Tweened, ColoursMoveChannelByChannel) {
    Tweened<QRgb> colour(0xFF000000);
    // Alpha falls while the colours rise, each by the same share. At 0.96875 the result is alpha
    // 8, red 247, green 124 and blue 62, so a carry from one channel into another would show.
    colour.setTarget(0x00FF8040, at(0));
    const double share = easeOutQuint(0.5);
    const QRgb shown = colour.valueAt(at(230));
    EXPECT_EQ(qAlpha(shown), qRound(255 * (1 - share)));
    EXPECT_EQ(qRed(shown), qRound(255 * share));
    EXPECT_EQ(qGreen(shown), qRound(128 * share));
    EXPECT_EQ(qBlue(shown), qRound(64 * share));
}

// Builds the scene for a position in the sample song; tests that need particular cues or another
// view size pass their own.
LiveScene songAt(Ms position, double width = 1920, double height = 1080, CueList cues = liveSong()) {
    LiveOverlayInputs inputs;
    inputs.cues = std::move(cues);
    inputs.positionMs = position;
    inputs.lengthMs = 96000;
    return liveScene(inputs, width, height);
}

// A first build has no earlier values to move from, so the frame must equal the scene with nothing
// running.
TEST(LiveMotion, FirstBuildShowsItsValuesAtOnce) {
    LiveMotion motion;
    motion.rebuild(songAt(9000), at(0));
    EXPECT_FALSE(motion.runningAt(at(0)));
    const LiveFrame frame = motion.frameAt(at(0));
    const LiveScene& scene = motion.scene();
    EXPECT_EQ(frame.chordRowLeft, scene.chordRowLeft);
    EXPECT_EQ(frame.lyricTop, scene.lyricTop);
    ASSERT_EQ(frame.cards.size(), scene.chords.size());
    for (std::size_t i = 0; i < frame.cards.size(); ++i) {
        EXPECT_EQ(frame.cards[i].opacity, scene.chords[i].opacity);
        EXPECT_EQ(frame.cards[i].fill, scene.chords[i].fill);
    }
    ASSERT_EQ(frame.lines.size(), scene.lines.size());
    EXPECT_EQ(frame.lines[0].scale, scene.lines[0].scale);
}

TEST(LiveMotion, NextChordAndLineSlideIntoPlaceAndChangeTheirLook) {
    LiveMotion motion;
    motion.rebuild(songAt(8500), at(0));
    const LiveFrame before = motion.frameAt(at(0));
    const double fromLeft = before.chordRowLeft;
    const double fromTop = before.lyricTop;

    motion.rebuild(songAt(12500), at(100));
    const LiveScene& target = motion.scene();
    EXPECT_TRUE(motion.runningAt(at(100)));
    const LiveFrame start = motion.frameAt(at(100));
    // The rebuild at 100 changes the targets, but the frame of that same moment must still show
    // the old places, or the row would jump.
    EXPECT_EQ(start.chordRowLeft, fromLeft);
    EXPECT_EQ(start.lyricTop, fromTop);

    const LiveFrame mid = motion.frameAt(at(330));
    // The row moves left as the chord index grows. Halfway in time it must lie strictly between
    // its old and new places.
    EXPECT_LT(mid.chordRowLeft, fromLeft);
    EXPECT_GT(mid.chordRowLeft, target.chordRowLeft);
    EXPECT_LT(mid.lyricTop, fromTop);
    // The card that was current turns dark on its way to the past.
    const std::size_t was = static_cast<std::size_t>(songAt(8500).chordIndex);
    EXPECT_NE(mid.cards[was].fill, live::kAmber);
    EXPECT_NE(mid.cards[was].fill, live::kDarkCard);

    // Rebuilds on every tick that keep the targets leave the slide running.
    for (int t = 105; t < 330; t += 5) {
        // These rebuilds fall between 105 and 325. If any restarted the slide, the row would lag
        // behind the place noted for 330.
        motion.rebuild(songAt(12500), at(t));
    }
    EXPECT_EQ(motion.frameAt(at(330)).chordRowLeft, mid.chordRowLeft);

    const LiveFrame end = motion.frameAt(at(560));
    EXPECT_FALSE(motion.runningAt(at(560)));
    EXPECT_EQ(end.chordRowLeft, target.chordRowLeft);
    EXPECT_EQ(end.lyricTop, target.lyricTop);
    EXPECT_EQ(end.cards[was].fill, live::kDarkCard);
    EXPECT_EQ(end.cards[was].opacity, 0.44);
}

TEST(LiveMotion, ElementsThatAppearShowAtOnce) {
    const CueList one{liveCue(EventKind::chord, "C", 0, 500)};
    LiveMotion motion;
    motion.rebuild(songAt(100, 1920, 1080, one), at(0));
    // pushBack yields a new list, so the first chord keeps its index and look and the second card
    // is the one difference.
    motion.rebuild(songAt(100, 1920, 1080, one.pushBack(liveCue(EventKind::chord, "G", 4000, 500))), at(50));
    const LiveFrame frame = motion.frameAt(at(50));
    ASSERT_EQ(frame.cards.size(), 2u);
    // The new chord is one step ahead, which gives 1 - 0.2 = 0.8 and a scale of 1 - 0.05 = 0.95
    // without fading in.
    EXPECT_EQ(frame.cards[1].opacity, 0.8);
    EXPECT_EQ(frame.cards[1].scale, 0.95);
    EXPECT_FALSE(motion.runningAt(at(50)));
}

TEST(LiveMotion, SectionRailCentresTheCurrentPill) {
    // At a width of 1920 the pill width is capped at 280, and the gap adds 12. The rail offset is
    // the current index times this slot.
    const double slot = 280 + 12;
    LiveMotion motion;
    // Before the first section the first pill stands one slot right of the centre.
    const CueList late{liveCue(EventKind::section, "A", 1000, 1000),
                       liveCue(EventKind::section, "B", 2000, 1000),
                       liveCue(EventKind::section, "C", 3000, 1000)};
    motion.rebuild(songAt(0, 1920, 1080, late), at(0));
    EXPECT_EQ(motion.frameAt(at(0)).railOffset, -slot);

    motion.rebuild(songAt(2500, 1920, 1080, late), at(100));
    EXPECT_EQ(motion.frameAt(at(100)).railOffset, -slot);
    EXPECT_TRUE(motion.runningAt(at(100)));
    // At 2500 section B is current, index 1, so the rail has travelled from minus one slot to plus
    // one.
    EXPECT_EQ(motion.frameAt(at(560)).railOffset, slot);

    // Back before the first section the rail stops at the start of its range.
    motion.rebuild(songAt(0, 1920, 1080, late), at(1000));
    // The same position gave minus one slot on the first build; after a rail has been shown the
    // offset stops at 0 instead.
    EXPECT_EQ(motion.frameAt(at(1460)).railOffset, 0);

    // Without sections the rail goes; when they return it starts afresh.
    motion.rebuild(songAt(2500, 1920, 1080, {}), at(2000));
    motion.rebuild(songAt(3500, 1920, 1080, late), at(2100));
    // Section C has index 2. The rail stands there at once rather than sliding from where it was
    // before the sections went.
    EXPECT_EQ(motion.frameAt(at(2100)).railOffset, 2 * slot);
    EXPECT_FALSE(motion.runningAt(at(2100)));
}

TEST(LiveMotion, NarrowerViewRecentresTheRailAndShrinksTheElements) {
    LiveMotion motion;
    motion.rebuild(songAt(40000), at(0)); // the third section (Chorus) is current
    const double wide = motion.frameAt(at(0)).railOffset;
    EXPECT_EQ(wide, 2 * (280 + 12));

    // At a width of 1000 the slot shrinks to 190 + 12, so the offset must go from 584 to 404
    // although the current section stays the same.
    motion.rebuild(songAt(40000, 1000, 600), at(10));
    const LiveFrame mid = motion.frameAt(at(240));
    EXPECT_LT(mid.railOffset, wide);
    EXPECT_GT(mid.railOffset, 2 * (190 + 12));
    EXPECT_GT(mid.cards[0].size, 78);
    const LiveFrame end = motion.frameAt(at(470));
    EXPECT_EQ(end.railOffset, 2 * (190 + 12));
    // 150 is a quarter of the height of 600. The width gives 68, raised to the minimum of 78, so
    // the card shrinks from 108 to 78.
    EXPECT_EQ(end.cards[0].size, cardFor(1000, 150));
    // The drawn pill is narrower than its 190 by a margin of 8 on each side.
    EXPECT_EQ(end.pills[0].width, 190 - 16);
}

} // namespace
} // namespace vensara
