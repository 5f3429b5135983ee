/*
 * Follows one pointer at a time from down to up or cancel, and keeps apart from it at most one
 * finished click that may still become a double tap. The calls return the events they caused,
 * oldest first, so a held-back tap comes out before the press or drag that settled it. The areas
 * are fixed at the press; later moves and the release are judged against those. The owner must
 * call poll as time passes, since a waiting click is otherwise reported only when further pointer
 * input settles it.
 */
#include "gesture_router.h"

#include <cmath>

namespace vensara {

namespace {

double distance(GesturePoint a, GesturePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Returns the first area that answers at least one of the gestures in the mask, or null. The
// pointer refers into `areas`, so it must be used before that vector is moved or changed.
const GestureArea* innermost(const std::vector<GestureArea>& areas, unsigned answers) {
    for (const GestureArea& area : areas) {
        if (area.answers & answers) {
            return &area;
        }
    }
    return nullptr;
}

} // namespace

GestureRouter::GestureRouter(Clock clock)
    : m_clock(std::move(clock)) {}

// Settles the waiting click as a single one. It is forgotten either way, but a tap is reported
// only if its area answers taps.
void GestureRouter::flushWaiting(std::vector<GestureEvent>& out) {
    if (!m_waiting) {
        return;
    }
    if (m_waiting->answersTap) {
        out.push_back({.kind = GestureKind::tap,
                       .key = m_waiting->key,
                       .position = m_waiting->upAt,
                       .shift = m_waiting->shift});
    }
    m_waiting.reset();
}

std::vector<GestureEvent> GestureRouter::down(GesturePoint at, std::vector<GestureArea> areas, bool shift) {
    std::vector<GestureEvent> out;
    // A second down before the up is ignored, so the first press keeps its areas and starting
    // point.
    if (m_pointer) {
        return out;
    }
    const std::int64_t now = m_clock();
    bool secondClick = false;
    if (m_waiting) {
        const GestureArea* clicked = innermost(areas, gestures::kTap | gestures::kDoubleTap);
        // The time limit counts from the first click's release, the distance from its press. A
        // click released at 1000 ms expires at 1300: a press at 1299 can still pair with it, one
        // at 1300 cannot, which matches the test in poll. The key must match as well, so quick
        // clicks on two neighbouring areas stay two single clicks.
        secondClick = now < m_waiting->expiresAt && clicked && clicked->key == m_waiting->key &&
                      distance(at, m_waiting->downAt) <= kDoubleTapSlop;
        if (!secondClick) {
            flushWaiting(out);
        }
    }
    // The press is reported at once, whatever the gesture turns into, and after any flushed tap so
    // that events keep their order.
    if (const GestureArea* pressed = innermost(areas, gestures::kPress)) {
        out.push_back({.kind = GestureKind::press, .key = pressed->key, .position = at, .shift = shift});
    }
    m_pointer = Pointer{.areas = std::move(areas), .downAt = at, .shift = shift, .secondClick = secondClick};
    return out;
}

// Tests the areas from the inside out, each against the movement since the press. An outer area
// can win when the inner one does not answer that direction: with an inner vertical drag and an
// outer pan, a move of (5, 1) fails the inner test, as 1 is not above 3, and starts the outer pan.
// The winner's `last` is the current point, so the distance covered before the start is in no
// later delta.
std::optional<GestureRouter::Drag> GestureRouter::dragWinner(GesturePoint at) const {
    const double dx = at.x - m_pointer->downAt.x;
    const double dy = at.y - m_pointer->downAt.y;
    for (const GestureArea& area : m_pointer->areas) {
        if ((area.answers & gestures::kHorizontalDrag) && std::abs(dx) > kDragSlop) {
            return Drag{area.key, DragAxis::horizontal, at};
        }
        if ((area.answers & gestures::kVerticalDrag) && std::abs(dy) > kDragSlop) {
            return Drag{area.key, DragAxis::vertical, at};
        }
        if ((area.answers & gestures::kPan) && std::hypot(dx, dy) > kDragSlop) {
            return Drag{area.key, DragAxis::free, at};
        }
    }
    return std::nullopt;
}

std::vector<GestureEvent> GestureRouter::move(GesturePoint at) {
    std::vector<GestureEvent> out;
    if (!m_pointer) {
        return out;
    }
    if (Drag* drag = m_pointer->drag ? &*m_pointer->drag : nullptr) {
        GesturePoint delta{at.x - drag->last.x, at.y - drag->last.y};
        if (drag->axis == DragAxis::horizontal) {
            delta.y = 0;
        } else if (drag->axis == DragAxis::vertical) {
            delta.x = 0;
        }
        // Movement purely across the drag's axis produces no event.
        if (delta == GesturePoint{}) {
            return out;
        }
        drag->last = at;
        out.push_back({.kind = GestureKind::dragUpdate,
                       .key = drag->key,
                       .position = at,
                       .delta = delta,
                       .axis = drag->axis,
                       .shift = m_pointer->shift});
        return out;
    }
    if (auto winner = dragWinner(at)) {
        // A drag after a first click: that click stays a single one.
        if (m_pointer->secondClick) {
            flushWaiting(out);
            m_pointer->secondClick = false;
        }
        out.push_back({.kind = GestureKind::dragStart,
                       .key = winner->key,
                       .position = at,
                       .axis = winner->axis,
                       .shift = m_pointer->shift});
        // Once set, the winner stays until the pointer goes up or is cancelled; later moves no
        // longer compare areas.
        m_pointer->drag = std::move(winner);
        return out;
    }
    // Reached when no area took the movement as a drag. Beyond 18 the click is lost for good, even
    // if the pointer comes back; at 10 over an area that answers only taps it still counts.
    if (distance(at, m_pointer->downAt) > kTapSlop) {
        m_pointer->tapLost = true;
    }
    return out;
}

std::vector<GestureEvent> GestureRouter::up(GesturePoint at) {
    std::vector<GestureEvent> out;
    if (!m_pointer) {
        return out;
    }
    // The state is taken out and cleared first, so pointerDown() is false on every path below.
    // Moving from the optional's value leaves the optional engaged, hence the explicit reset.
    Pointer pointer = std::move(*m_pointer);
    m_pointer.reset();
    if (pointer.drag) {
        out.push_back({.kind = GestureKind::dragEnd,
                       .key = pointer.drag->key,
                       .position = at,
                       .axis = pointer.drag->axis,
                       .shift = pointer.shift});
        return out;
    }
    const GestureArea* clicked = innermost(pointer.areas, gestures::kTap | gestures::kDoubleTap);
    if (pointer.tapLost || !clicked) {
        // A waiting click can exist here only if this press was a candidate second click. As that
        // came to nothing, the first click is reported as a single one.
        flushWaiting(out);
        return out;
    }
    if (pointer.secondClick) {
        // Dropped without a flush: the double tap stands for both clicks, and no separate tap is
        // sent for the first.
        m_waiting.reset();
        out.push_back({.kind = GestureKind::doubleTap,
                       .key = clicked->key,
                       .position = pointer.downAt,
                       .shift = pointer.shift});
        return out;
    }
    const bool answersTap = (clicked->answers & gestures::kTap) != 0;
    if (clicked->answers & gestures::kDoubleTap) {
        // Nothing waiting is overwritten: down either flushed an older click or marked this press
        // as its second, and that case has returned above.
        m_waiting = WaitingClick{.key = clicked->key,
                                 .downAt = pointer.downAt,
                                 .upAt = at,
                                 .shift = pointer.shift,
                                 .answersTap = answersTap,
                                 .expiresAt = m_clock() + kDoubleTapWindowMs};
        return out;
    }
    out.push_back({.kind = GestureKind::tap, .key = clicked->key, .position = at, .shift = pointer.shift});
    return out;
}

std::vector<GestureEvent> GestureRouter::cancel() {
    std::vector<GestureEvent> out;
    if (!m_pointer) {
        return out;
    }
    if (m_pointer->drag) {
        out.push_back({.kind = GestureKind::dragCancel,
                       .key = m_pointer->drag->key,
                       .position = m_pointer->drag->last,
                       .axis = m_pointer->drag->axis,
                       .shift = m_pointer->shift});
    } else if (m_pointer->secondClick) {
        flushWaiting(out);
    }
    m_pointer.reset();
    return out;
}

std::vector<GestureEvent> GestureRouter::poll() {
    std::vector<GestureEvent> out;
    // A second press is still deciding whether the waiting click becomes a double tap.
    if (m_waiting && !(m_pointer && m_pointer->secondClick) && m_clock() >= m_waiting->expiresAt) {
        flushWaiting(out);
    }
    return out;
}

// An absolute time on the injected clock, not a remaining delay; empty when no click is waiting.
std::optional<std::int64_t> GestureRouter::deadline() const {
    if (!m_waiting) {
        return std::nullopt;
    }
    return m_waiting->expiresAt;
}

} // namespace vensara
