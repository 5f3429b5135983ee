// The view rules of the canvas: zoom about an anchor, following the playhead, the horizontal scroll bar.
#include "playhead_follow.h"
#include "scroll_bar_model.h"
#include "zoom_model.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

// At zoom 1 the content is 1000 px wide, 200 px wider than the viewport. At zoom z the greatest
// scroll offset is 1000 * z - 800, which gives 200 at zoom 1 and 3200 at zoom 4; the expected
// offsets below rest on these numbers.
constexpr double kBase = 1000;
constexpr double kViewport = 800;

// The fraction of the content under a viewport x at this scroll offset and zoom.
double fractionUnder(double viewportX, double scroll, double zoom) {
    // Equal fractions before and after a zoom mean that the same piece of content stands under
    // that x. With offset 0 and zoom 1, x = 200 lies over 200 / 1000 = 0.2 of the content.
    return (scroll + viewportX) / (kBase * zoom);
}

TEST(ZoomModel, KeepsTheContentUnderThePointerInPlace) {
    ZoomModel zoom;
    // A negative wheel delta zooms in here. At about 182 % the content is some 1820 px wide, so
    // keeping 0.2 of it under x = 200 takes an offset of about 364 - 200 = 164.
    const auto change = zoom.changeZoom(wheelZoomFactor(-300, false), 200.0, 0.0, kViewport, kBase);
    ASSERT_TRUE(change);
    EXPECT_GT(change->zoom, 1);
    EXPECT_EQ(change->percent, 182);
    // The new offset is not applied by changeZoom. It waits in the model until the caller, knowing
    // the new greatest offset, takes it with the generation of the change.
    const auto scroll = zoom.takePendingScroll(change->generation, kBase * change->zoom - kViewport);
    ASSERT_TRUE(scroll);
    EXPECT_NEAR(fractionUnder(200, *scroll, change->zoom), fractionUnder(200, 0, 1), 1e-12);
    // Taking the offset also clears it, so it is applied once.
    EXPECT_FALSE(zoom.pendingScroll());
}

TEST(ZoomModel, TwoWheelEventsBeforeAFrameStartFromThePendingOffset) {
    ZoomModel zoom;
    const double before = fractionUnder(600, 0, 1);
    // Doubling about x = 600 leaves a pending offset of 0.6 * 2000 - 600 = 600. The second
    // doubling continues from there: (600 + 600) / 2000 is still 0.6, and 0.6 * 4000 - 600 = 1800.
    // Started from the passed offset 0 it would keep 0.3 under the pointer instead.
    const auto first = zoom.changeZoom(2, 600.0, 0.0, kViewport, kBase);
    // The view has not moved yet: the second turn still sees offset 0, but must start from the pending one.
    const auto second = zoom.changeZoom(2, 600.0, 0.0, kViewport, kBase);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(second->zoom, 4);
    // The huge limit leaves the old generation as the one reason to refuse. The refusal must not
    // discard the pending offset, because the second generation takes it next.
    EXPECT_FALSE(zoom.takePendingScroll(first->generation, 1e9)) << "superseded";
    const auto scroll = zoom.takePendingScroll(second->generation, kBase * 4 - kViewport);
    ASSERT_TRUE(scroll);
    EXPECT_NEAR(fractionUnder(600, *scroll, 4), before, 1e-12);
}

TEST(ZoomModel, StaysWithinOneToThirtyTwoAndReportsWholePercents) {
    struct Case {
        const char* what;
        int startPercent;
        int setPercent;
        // Empty when the model must report no change at all, as opposed to a change that ends at
        // the same percent.
        std::optional<int> reported;
    };
    // Clamping comes before the comparison with the current zoom. Setting 50 from 200 becomes 100
    // and is a change, while setting 50 from 100 also becomes 100 and is none.
    const Case cases[] = {
        {"below the range acts as 100 %", 200, 50, 100},
        {"above the range acts as 3200 %", 100, 5000, 3200},
        {"the current percent does nothing", 250, 250, std::nullopt},
        {"100 % at 100 % does nothing", 100, 50, std::nullopt},
        {"an ordinary value", 100, 333, 333},
    };
    for (const Case& c : cases) {
        ZoomModel zoom;
        // Brings the model to the start percent. For the rows that start at 100 this changes
        // nothing, as a new model already stands there.
        zoom.setZoomPercent(c.startPercent, 0.0, kViewport, kBase);
        const auto change = zoom.setZoomPercent(c.setPercent, 0.0, kViewport, kBase);
        EXPECT_EQ(change ? std::optional<int>(change->percent) : std::nullopt, c.reported) << c.what;
    }

    ZoomModel top;
    top.setZoomPercent(3200, 0.0, kViewport, kBase);
    // At the upper limit a further zoom in is clamped back to 32, so it must neither return a
    // change nor advance the generation.
    const int generation = top.generation();
    EXPECT_FALSE(top.changeZoom(wheelZoomFactor(-120, false), 100.0, 0.0, kViewport, kBase));
    EXPECT_EQ(top.generation(), generation) << "nothing changed, nothing to apply";
}

TEST(ZoomModel, TheCentreStaysWithoutAnAnchorAndTheOffsetStaysInRange) {
    ZoomModel zoom;
    const auto change = zoom.setZoomPercent(400, 0.0, kViewport, kBase);
    ASSERT_TRUE(change);
    // Without an anchor the middle of the viewport is held: (0 + 400) / 1000 = 0.4 of the content,
    // and 0.4 * 4000 - 400 = 1200, well below the limit of 3200.
    EXPECT_DOUBLE_EQ(*zoom.pendingScroll(), (0 + kViewport / 2) / kBase * 4000 - kViewport / 2);

    ZoomModel out;
    out.setZoomPercent(400, 0.0, kViewport, kBase);
    // Empties the pending offset of 1200. Left in place, it would take precedence over the 3200
    // passed to the next change.
    out.takePendingScroll(out.generation(), 1e9);
    // Zooming out about the right edge from the far end keeps the offset within the new maximum.
    const auto back = out.changeZoom(0.25, kViewport, 3200.0, kViewport, kBase);
    ASSERT_TRUE(back);
    // The right edge stood at 3200 + 800 = 4000, the very end of the content. At zoom 1 the end is
    // at 1000, so the offset becomes 1000 - 800 = 200, exactly the new maximum.
    EXPECT_DOUBLE_EQ(*out.pendingScroll(), kBase - kViewport);
}

TEST(ZoomModel, WheelDirectionFollowsTheSetting) {
    EXPECT_LT(wheelZoomFactor(120, false), 1) << "scrolling down zooms out";
    EXPECT_GT(wheelZoomFactor(120, true), 1);
    // The two directions are reciprocal, so equal turns there and back return to the zoom they
    // started from.
    EXPECT_DOUBLE_EQ(wheelZoomFactor(120, false) * wheelZoomFactor(120, true), 1);
}

TEST(PlayheadFollow, RecentresWhileFollowingWhenThePlayheadLengthOrFollowingChanges) {
    // The fields are, in order, following, playing, the playhead's position and the length, as the
    // rows below vary them one by one.
    const FollowInputs playing{true, true, 1000, 60000};
    struct Case {
        const char* what;
        FollowInputs before;
        FollowInputs now;
        bool recentres;
    };
    // A difference between the two states counts only while the newer one is both following and
    // playing. That is why the last two rows move the playhead from 1000 to 2000 and still expect
    // no recentring.
    const Case cases[] = {
        {"playhead moved", playing, {true, true, 1020, 60000}, true},
        {"length changed", playing, {true, true, 1000, 61000}, true},
        {"playing began", {true, false, 1000, 60000}, playing, true},
        {"nothing changed", playing, playing, false},
        {"not following", {false, true, 1000, 60000}, {false, true, 2000, 60000}, false},
        {"stopped", playing, {true, false, 2000, 60000}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recentresAfterUpdate(c.before, c.now), c.recentres) << c.what;
    }
}

TEST(PlayheadFollow, CentresClampedToBothEndsUnlessTheUserHoldsTheView) {
    PlayheadFollow follow;
    // The arguments are the playhead x, the viewport width, the greatest offset and the current
    // offset. Centring gives 1500 - 400 = 1100; below, 100 - 400 is raised to 0 and 3700 - 400 =
    // 3300 is lowered to 3000. The last call wants 1100.4 with the view at 1100, too small a step
    // to move for.
    EXPECT_EQ(follow.centreTarget(1500, 800, 3000, 0), 1100);
    EXPECT_EQ(follow.centreTarget(100, 800, 3000, 500), 0) << "near the start";
    EXPECT_EQ(follow.centreTarget(3700, 800, 3000, 0), 3000) << "near the end";
    EXPECT_FALSE(follow.centreTarget(1500.4, 800, 3000, 1100)) << "under half a pixel";

    // Any one of these flags must block centring by itself, so each gets a fresh object. The
    // arguments are those that gave 1100 above, which leaves the flag as the sole cause of the
    // empty result.
    for (bool PlayheadFollow::*flag :
         {&PlayheadFollow::jumping, &PlayheadFollow::panning, &PlayheadFollow::scrollbarDragging,
          &PlayheadFollow::userScrolling, &PlayheadFollow::cueDragged}) {
        PlayheadFollow held;
        held.*flag = true;
        EXPECT_FALSE(held.centreTarget(1500, 800, 3000, 0));
    }
}

TEST(PlayheadFollow, ReleasingTheScrollBarOrEndingAUserScrollRecentres) {
    PlayheadFollow follow;
    // The first argument says whether the bar is held, the second whether the view follows. The
    // result asks for a recentring, which is due when the hold ends and not while it lasts.
    EXPECT_FALSE(follow.scrollGesture(true, true));
    EXPECT_TRUE(follow.scrollGesture(false, true));
    EXPECT_FALSE(follow.scrollGesture(false, true)) << "no change, no recentre";

    follow.scrollGesture(true, true);
    // Here the two holds overlap, and below they end in the opposite order. Whichever ends last
    // triggers the recentring, so the view is not pulled away while the other still runs.
    follow.userScrollStarted();
    EXPECT_FALSE(follow.userScrollEnded(true)) << "the bar is still held";
    EXPECT_TRUE(follow.scrollGesture(false, true));

    follow.userScrollStarted();
    EXPECT_FALSE(follow.scrollGesture(true, true));
    EXPECT_FALSE(follow.scrollGesture(false, true)) << "a user scroll still runs";
    EXPECT_TRUE(follow.userScrollEnded(true));
    follow.userScrollStarted();
    EXPECT_FALSE(follow.userScrollEnded(false)) << "not following";
}

TEST(ScrollBarModel, ThumbKeepsItsMinimumAndDragsMoveByTheTravel) {
    // The thumb takes 400 of the 800 px track, which leaves a travel of 400 for offsets 0 to 1000.
    // Offset 500 is therefore at 200, and dragging by 40 px adds 40 / 400 * 1000 = 100.
    const ScrollBarModel regular(800, 1000, 1000);
    EXPECT_DOUBLE_EQ(regular.thumb(0).width, 400);
    EXPECT_DOUBLE_EQ(regular.thumb(500).left, 200);
    EXPECT_DOUBLE_EQ(regular.thumb(2000).left, 400) << "clamped to the track";
    EXPECT_DOUBLE_EQ(regular.dragged(500, 40), 600);
    EXPECT_DOUBLE_EQ(regular.dragged(500, -1000), 0);
    EXPECT_DOUBLE_EQ(regular.dragged(500, 1000), 1000);

    // A proportional thumb would be far below the minimum of 36 px. The travel is then 1000 - 36 =
    // 964, so half the range puts the thumb at 482 and a drag of 9.64 px moves the content by
    // 1000.
    const ScrollBarModel long_(1000, 1000, 100000);
    EXPECT_DOUBLE_EQ(long_.thumb(0).width, 36);
    EXPECT_DOUBLE_EQ(long_.thumb(50000).left, 482);
    EXPECT_NEAR(long_.dragged(0, 9.64), 1000, 1e-9);

    // The track is shorter than the minimum thumb, so track minus thumb leaves nothing to travel.
    // The floor of 1 keeps the conversion from pixels to offset from dividing by zero.
    const ScrollBarModel tiny(20, 1, 0.5);
    EXPECT_DOUBLE_EQ(tiny.thumb(0).travel, 1) << "never a travel of zero";

    // Both conditions must hold: the flag is set and there is a known distance above zero to
    // scroll.
    EXPECT_TRUE(ScrollBarModel::shows(true, 10.0));
    EXPECT_FALSE(ScrollBarModel::shows(true, 0.0));
    EXPECT_FALSE(ScrollBarModel::shows(true, std::nullopt));
    EXPECT_FALSE(ScrollBarModel::shows(false, 10.0));
}

} // namespace
} // namespace vensara
