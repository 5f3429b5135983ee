// The gesture rules: who wins a press, a click, a double click and a drag over nested areas.
#include "gesture_router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace gestures;

// The flags say which gestures an area takes. A press lists its areas from the innermost outwards,
// and each kind of gesture looks for its own taker, so one press can be reported by the edge strip
// while the drag that follows goes to the block.
const GestureArea kBlock{"clip-a", kPress | kTap | kDoubleTap | kPan};
const GestureArea kEdge{"edge-end-a", kPress | kHorizontalDrag};
// Takes double taps but no single ones. It still claims the click from the lanes behind it, so a
// single click on it ends without a tap event.
const GestureArea kPill{"clip-e", kPress | kDoubleTap | kPan};
const GestureArea kLanes{"lane-content", kTap | kDoubleTap};
// Takes neither a press nor a tap, so both fall through to whatever lies beneath it. Just the
// horizontal drag stays here.
const GestureArea kPlayhead{"playhead-lanes", kHorizontalDrag};
const GestureArea kRuler{"timeline-ruler", kTap | kHorizontalDrag};

// One step of a pointer script: press over areas, move, release, or let time pass.
struct Step {
    // A press uses the point, the areas and the shift state, a move or release the point alone,
    // and a wait nothing but ms.
    enum { down, move, up, wait } what;
    GesturePoint at{};
    std::vector<GestureArea> areas{};
    bool shift = false;
    std::int64_t ms = 0;
};

Step press(double x, double y, std::vector<GestureArea> areas, bool shift = false) {
    // Shift is given with the press and not with the release, so a tap reported later still has to
    // carry the state from the press.
    return {Step::down, {x, y}, std::move(areas), shift};
}
Step moveTo(double x, double y) {
    return {Step::move, {x, y}};
}
Step release(double x, double y) {
    return {Step::up, {x, y}};
}
Step wait(std::int64_t ms) {
    return {.what = Step::wait, .ms = ms};
}

std::string describe(const GestureEvent& e) {
    // Indexed by the value of the enum, so the names must stand in the order of GestureKind. A
    // kind added there needs its name at the same place here.
    static const char* const kinds[] = {"press",      "tap",     "doubleTap", "dragStart",
                                        "dragUpdate", "dragEnd", "cancel"};
    std::string out = std::string(kinds[static_cast<int>(e.kind)]) + " " + e.key;
    // Just the details that matter for a kind are printed: the delta of an update and the x of a
    // tap. Both are cut to whole pixels, which loses nothing as the scripts use whole coordinates.
    if (e.kind == GestureKind::dragUpdate) {
        out += " " + std::to_string(static_cast<int>(e.delta.x)) + "," +
               std::to_string(static_cast<int>(e.delta.y));
    }
    if (e.kind == GestureKind::tap || e.kind == GestureKind::doubleTap) {
        out += " @" + std::to_string(static_cast<int>(e.position.x));
    }
    if (e.shift) {
        out += " shift";
    }
    return out;
}

std::vector<std::string> run(const std::vector<Step>& steps) {
    // The router reads this variable through the lambda at each call, so time stands still except
    // in wait steps. Releases and presses without a wait between them happen at the same
    // millisecond.
    std::int64_t now = 1000;
    GestureRouter router([&] { return now; });
    std::vector<std::string> seen;
    const auto take = [&](const std::vector<GestureEvent>& events) {
        for (const auto& e : events) {
            seen.push_back(describe(e));
        }
    };
    for (const Step& s : steps) {
        switch (s.what) {
        case Step::down:
            take(router.down(s.at, s.areas, s.shift));
            break;
        case Step::move:
            take(router.move(s.at));
            break;
        case Step::up:
            take(router.up(s.at));
            break;
        case Step::wait:
            // The clock must move before the poll, because the poll is what delivers a click whose
            // time has come.
            now += s.ms;
            take(router.poll());
            break;
        }
    }
    return seen;
}

// A tap cannot be reported at the release when its area also takes double taps, since a second
// press may follow. The ruler takes none and answers at once. A waiting tap ends in one of four
// ways: its time runs out, a second click on the same area turns it into a double tap, a press on
// another area sends it out first, or a drag after the second press leaves it single.
TEST(GestureRouter, InnermostAreaWinsEachGesture) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // The whole list is compared, so an extra event, a missing one or a wrong order fails the
        // case.
        std::vector<std::string> expected;
    };
    // The move that starts a drag is not part of the reported distance. On the playhead column the
    // move to x = 20 gives the start and the move to 25 gives "5,0"; the 4 px downwards are
    // dropped because the area drags along one axis. The block's pan keeps both axes, so from (10,
    // 12) to (11, 40) it reports "1,28". A release right after the starting move gives a start and
    // an end without an update.
    const std::vector<Case> cases = {
        {"a press reports at once; the click waits out the double-click window",
         {press(10, 5, {kBlock, kLanes}), release(11, 5), wait(299), wait(1)},
         {"press clip-a", "tap clip-a @11"}},
        {"an area without double taps hears its click at once",
         {press(40, 5, {kRuler}), release(40, 5)},
         {"tap timeline-ruler @40"}},
        {"a second click in the window is a double tap where it went down, and no click",
         {press(10, 5, {kBlock, kLanes}), release(10, 5), wait(200), press(30, 6, {kBlock, kLanes}),
          release(31, 6), wait(500)},
         {"press clip-a", "press clip-a", "doubleTap clip-a @30"}},
        {"a second click after the window is a click of its own",
         {press(10, 5, {kLanes}), release(10, 5), wait(300), press(10, 5, {kLanes}), release(10, 5),
          wait(300)},
         {"tap lane-content @10", "tap lane-content @10"}},
        {"a second click on another area reports the first click at once",
         {press(10, 5, {kBlock, kLanes}), release(10, 5), wait(100), press(60, 5, {kLanes}), release(60, 5),
          wait(300)},
         {"press clip-a", "tap clip-a @10", "tap lane-content @60"}},
        {"a click on the playhead column reaches the block beneath it",
         {press(10, 5, {kPlayhead, kBlock, kLanes}), release(10, 5), wait(300)},
         {"press clip-a", "tap clip-a @10"}},
        {"a click on the playhead column over empty lanes reaches the lanes",
         {press(10, 5, {kPlayhead, kLanes}), release(10, 5), wait(300)},
         {"tap lane-content @10"}},
        {"a horizontal drag on the playhead column is the column's",
         {press(10, 5, {kPlayhead, kBlock, kLanes}), moveTo(20, 5), moveTo(25, 9), release(25, 9)},
         {"press clip-a", "dragStart playhead-lanes", "dragUpdate playhead-lanes 5,0",
          "dragEnd playhead-lanes"}},
        {"an edge strip's one-axis drag wins over the block's pan",
         {press(10, 5, {kEdge, kBlock, kLanes}), moveTo(16, 8), moveTo(20, 8), release(20, 8)},
         {"press edge-end-a", "dragStart edge-end-a", "dragUpdate edge-end-a 4,0", "dragEnd edge-end-a"}},
        {"a vertical drag on an edge strip moves the block",
         {press(10, 5, {kEdge, kBlock, kLanes}), moveTo(10, 12), moveTo(11, 40), release(11, 40)},
         {"press edge-end-a", "dragStart clip-a", "dragUpdate clip-a 1,28", "dragEnd clip-a"}},
        {"a drag is no click",
         {press(10, 5, {kBlock, kLanes}), moveTo(30, 5), release(30, 5), wait(300)},
         {"press clip-a", "dragStart clip-a", "dragEnd clip-a"}},
        {"a pill answers no click, and the lanes behind it do not hear one either",
         {press(10, 5, {kPill, kLanes}), release(10, 5), wait(300)},
         {"press clip-e"}},
        {"a pill's double click is its own",
         {press(10, 5, {kPill, kLanes}), release(10, 5), press(10, 5, {kPill, kLanes}), release(10, 5)},
         {"press clip-e", "press clip-e", "doubleTap clip-e @10"}},
        {"a drag after a first click leaves that click single",
         {press(10, 5, {kBlock, kLanes}), release(10, 5), press(10, 5, {kBlock, kLanes}), moveTo(40, 5),
          release(40, 5)},
         {"press clip-a", "press clip-a", "tap clip-a @10", "dragStart clip-a", "dragEnd clip-a"}},
        {"Shift at the press goes with the click",
         {press(10, 5, {kBlock, kLanes}, true), release(10, 5), wait(300)},
         {"press clip-a shift", "tap clip-a @10 shift"}},
        {"wandering far without a drag taker is no click",
         {press(10, 5, {kLanes}), moveTo(40, 5), release(40, 5), wait(300)},
         {}},
    };
    for (const Case& c : cases) {
        // Each script gets its own router and clock through run, so no waiting click carries over
        // to the next case.
        EXPECT_EQ(run(c.steps), c.expected) << c.what;
    }
}

TEST(GestureRouter, TheDeadlineTellsWhenAWaitingClickIsDue) {
    std::int64_t now = 0;
    GestureRouter router([&] { return now; });
    router.down({1, 1}, {kLanes}, false);
    // While the button is down there is nothing to wait for yet. The deadline is set by the
    // release and counted from it.
    EXPECT_FALSE(router.deadline());
    router.up({1, 1});
    ASSERT_TRUE(router.deadline());
    EXPECT_EQ(*router.deadline(), kDoubleTapWindowMs);
    // One millisecond early the poll must stay empty; at the deadline itself the click is due. A
    // timer set to exactly this time therefore needs no second round.
    now = *router.deadline() - 1;
    EXPECT_TRUE(router.poll().empty());
    now = *router.deadline();
    EXPECT_EQ(router.poll().size(), 1u);
    // Delivering the click clears the deadline, so a caller that schedules by it stops.
    EXPECT_FALSE(router.deadline());
}

TEST(GestureRouter, ACancelledDragEndsOnceAndReportsNoEnd) {
    GestureRouter router([] { return 0; });
    router.down({0, 0}, {kBlock}, false);
    // The move of 10 px has to start the drag first, as cancelling would otherwise have no drag to
    // report.
    ASSERT_EQ(router.move({10, 0}).size(), 1u);
    const auto cancelled = router.cancel();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].kind, GestureKind::dragCancel);
    // After the cancel the real release still arrives. It must give neither an end nor a tap, or
    // the cancelled drag would be committed after all.
    EXPECT_TRUE(router.up({10, 0}).empty());
    EXPECT_FALSE(router.pointerDown());
}

} // namespace
} // namespace vensara
