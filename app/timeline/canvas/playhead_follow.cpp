/*
 * Works out whether and where the view should recentre on the playhead; nothing here scrolls, so
 * the caller has to act on the results.
 */
#include "playhead_follow.h"

#include <algorithm>
#include <cmath>

namespace vensara {

bool recentresAfterUpdate(const FollowInputs& before, const FollowInputs& now) {
    return now.following() &&
           (now.positionMs != before.positionMs || now.lengthMs != before.lengthMs || !before.following());
}

std::optional<double> PlayheadFollow::centreTarget(double playheadX, double viewportWidth, double maxExtent,
                                                   double offset) const {
    if (jumping || panning || scrollbarDragging || userScrolling || cueDragged) {
        return std::nullopt;
    }
    // A negative maxExtent counts as 0, which keeps the clamp's range valid. A playhead at 900 in
    // a view 400 wide gives 700.
    const double target = std::clamp(playheadX - viewportWidth / 2, 0.0, std::max(maxExtent, 0.0));
    if (std::abs(target - offset) < 0.5) {
        return std::nullopt;
    }
    return target;
}

bool PlayheadFollow::userScrollEnded(bool following) {
    userScrolling = false;
    return !scrollbarDragging && following;
}

bool PlayheadFollow::scrollGesture(bool dragging, bool following) {
    // Compared before the flag is overwritten, so repeating the same state does not recentre.
    const bool changed = scrollbarDragging != dragging;
    scrollbarDragging = dragging;
    return changed && !dragging && !userScrolling && following;
}

} // namespace vensara
