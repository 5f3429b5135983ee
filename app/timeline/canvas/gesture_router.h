// Turns one pointer's down, moves and up over nested areas into taps, double taps and drags, without a
// screen: the areas under the pointer are given innermost first, and for each gesture the innermost area that
// answers it wins. Time comes from an injected clock, so that the double-tap window is tested without
// waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

// What an area answers; a set of these is a bit mask.
namespace gestures {
inline constexpr unsigned kPress = 1u << 0;          // the pointer going down
inline constexpr unsigned kTap = 1u << 1;            // a click
inline constexpr unsigned kDoubleTap = 1u << 2;      // a second click soon after, near the first
inline constexpr unsigned kPan = 1u << 3;            // a drag in any direction
inline constexpr unsigned kHorizontalDrag = 1u << 4; // a drag that only counts its x movement
inline constexpr unsigned kVerticalDrag = 1u << 5;   // a drag that only counts its y movement
} // namespace gestures

// Within this time and distance of the first click's press, a second press counts towards a double tap. An
// area that answers double taps hears of a single click only once the window has passed.
inline constexpr std::int64_t kDoubleTapWindowMs = 300;
inline constexpr double kDoubleTapSlop = 100;
// Movement from the press beyond which a pointer becomes a drag, and beyond which it is no click any more.
inline constexpr double kDragSlop = 3;
inline constexpr double kTapSlop = 18;

struct GesturePoint {
    double x = 0;
    double y = 0;
    bool operator==(const GesturePoint&) const = default;
};

// One area under the pointer: a key that stays the same across rebuilds ("clip-<id>", "lane-content", ...)
// and the gestures it answers.
struct GestureArea {
    std::string key;
    unsigned answers = 0;
};

enum class GestureKind { press, tap, doubleTap, dragStart, dragUpdate, dragEnd, dragCancel };
enum class DragAxis { free, horizontal, vertical };

struct GestureEvent {
    GestureKind kind = GestureKind::press;
    std::string key;       // the area that won
    GesturePoint position; // the pointer; for a tap where it went up, for a double tap where it went down
    GesturePoint delta;    // drag updates: the movement since the last update along the drag's axis
    DragAxis axis = DragAxis::free;
    bool shift = false; // Shift was held when the pointer went down

    bool operator==(const GestureEvent&) const = default;
};

class GestureRouter {
public:
    using Clock = std::function<std::int64_t()>; // milliseconds

    explicit GestureRouter(Clock clock);

    // The pointer went down over `areas` (innermost first). A click still waiting for its window is reported
    // first unless this press may make it a double tap.
    std::vector<GestureEvent> down(GesturePoint at, std::vector<GestureArea> areas, bool shift);
    std::vector<GestureEvent> move(GesturePoint at);
    std::vector<GestureEvent> up(GesturePoint at);
    // The toolkit took the pointer away: a drag under way is cancelled, a click is dropped.
    std::vector<GestureEvent> cancel();
    // The clicks whose double-tap window has passed.
    std::vector<GestureEvent> poll();

    // When poll has something to report.
    std::optional<std::int64_t> deadline() const;
    bool pointerDown() const { return m_pointer.has_value(); }

private:
    struct Drag {
        std::string key;
        DragAxis axis = DragAxis::free;
        GesturePoint last;
    };
    struct Pointer {
        std::vector<GestureArea> areas;
        GesturePoint downAt;
        bool shift = false;
        bool secondClick = false; // this press may complete the waiting click into a double tap
        bool tapLost = false;     // moved too far to be a click
        std::optional<Drag> drag;
    };
    struct WaitingClick {
        std::string key;
        GesturePoint downAt;
        GesturePoint upAt;
        bool shift = false;
        bool answersTap = false; // an area that answers only double taps ignores a single click
        std::int64_t expiresAt = 0;
    };

    void flushWaiting(std::vector<GestureEvent>& out);
    std::optional<Drag> dragWinner(GesturePoint at) const;

    Clock m_clock;
    std::optional<Pointer> m_pointer;
    std::optional<WaitingClick> m_waiting;
};

} // namespace vensara
