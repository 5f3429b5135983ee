// When the canvas brings the playhead back to the middle of the view while playing, and when it leaves the
// view to the user.
#pragma once

#include "time_units.h"

#include <optional>

namespace vensara {

// The arguments of a rebuild that the follow rules read.
struct FollowInputs {
    bool followPlayhead = false;
    bool playing = false;
    Ms positionMs = 0;
    Ms lengthMs = 0;

    bool following() const { return followPlayhead && playing; }
};

// Whether a rebuild from `before` to `now` recentres: while following, when the playhead or the length moved
// or following has just begun.
bool recentresAfterUpdate(const FollowInputs& before, const FollowInputs& now);

// The gestures during which the view is the user's, and the canvas's own jump.
class PlayheadFollow {
public:
    bool jumping = false;
    bool panning = false;
    bool scrollbarDragging = false;
    bool userScrolling = false;
    bool cueDragged = false;

    // The offset that centres the playhead's x, clamped to 0 … maxExtent; none while the user holds the view
    // or when it is under half a pixel from the current offset.
    std::optional<double> centreTarget(double playheadX, double viewportWidth, double maxExtent,
                                       double offset) const;
    // A user-driven horizontal scroll began or ended; the end recentres when following and the scroll bar is
    // not held.
    void userScrollStarted() { userScrolling = true; }
    bool userScrollEnded(bool following);
    // The scroll bar's drag began or ended; its end recentres when following and no user scroll runs.
    bool scrollGesture(bool dragging, bool following);
};

} // namespace vensara
