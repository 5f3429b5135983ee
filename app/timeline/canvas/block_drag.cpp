/*
 * Works out where a cue lands while its block is moved or one of its edges is dragged. CueMove and
 * CueResize keep the cue's times and the content's scale from the start of the drag, and each
 * update adds the whole pointer movement to them, so rounding and snapping do not build up. The
 * wanted time is snapped first and then fitted between the neighbours on the lane. Nothing is
 * changed here: the caller gets a place, or nullopt when there is none.
 */
#include "block_drag.h"

#include "cue_form.h"
#include "rounding.h"
#include "sections.h"
#include "timeline_grid.h"
#include "timeline_lane.h"

#include <algorithm>

namespace vensara {

namespace {

constexpr Ms kShortestBlockMs = 100;

// The pointer's movement since the drag began, as time on the content the drag began on.
Ms timeDelta(double pointerX, double originX, double widthPx, Ms lengthMs) {
    // On content 1,000 px wide and 60,000 ms long, a movement of 50 px gives 3,000 ms.
    return roundSaturated((pointerX - originX) / widthPx * static_cast<double>(lengthMs));
}

} // namespace

// With the metronome on, times go to the nearest beat, or stay as they are without a tempo map.
// Otherwise the grid step depends on the content width and so follows the zoom. The result is not
// limited to any range; callers clamp it afterwards.
Ms SnapRule::snapped(Ms t) const {
    if (!snapToGrid) {
        return t;
    }
    if (metronome) {
        return tempoMap ? tempoMap->nearestBeat(t) : t;
    }
    return snapToStep(t, gridSpacing(lengthMs, contentWidth));
}

bool resizable(EventKind kind) {
    switch (kind) {
    case EventKind::lyric:
    case EventKind::chord:
    case EventKind::section:
    case EventKind::audio:
    case EventKind::backing:
        return true;
    default:
        return false;
    }
}

// The anchor chooses the gap between neighbours, and the wanted time only the place inside it.
// With a 1,000 ms cue, neighbours ending at 2,000 and starting at 5,000, and an anchor of 3,000, a
// wanted 4,500 becomes 4,000. Cues without a span neither block others nor are blocked.
std::optional<Ms> roomFor(const CueList& cues, const Cue& cue, std::string_view laneId, Ms wanted,
                          Ms anchor) {
    const Ms span = cue.spanMs();
    if (span <= 0) {
        return wanted;
    }
    Ms previousEnd = 0;
    std::optional<Ms> nextStart;
    for (const Cue& other : cues) {
        if (other.id() == cue.id()) {
            continue;
        }
        const Ms otherSpan = other.spanMs();
        if (otherSpan <= 0 || laneOf(other) != laneId) {
            continue;
        }
        const Ms end = saturatingAdd(other.timeMs(), otherSpan);
        if (anchor < end) {
            // The cue placed at the anchor would overlap this one, so the anchor lies in no usable
            // gap.
            if (other.timeMs() < saturatingAdd(anchor, span)) {
                return std::nullopt;
            }
            nextStart = std::min(nextStart.value_or(other.timeMs()), other.timeMs());
        } else {
            previousEnd = std::max(previousEnd, end);
        }
    }
    if (nextStart) {
        // Also keeps the bounds of the clamp below in order, which std::clamp requires.
        if (*nextStart - previousEnd < span) {
            return std::nullopt;
        }
        return std::clamp(wanted, previousEnd, *nextStart - span);
    }
    return std::max(wanted, previousEnd);
}

// The cue itself is part of the result, so that a resize can find its neighbours one step to
// either side. Equal times are ordered by id to keep that order fixed between updates.
std::vector<Cue> siblingsOf(const CueList& cues, const Cue& cue) {
    const std::string lane = laneOf(cue);
    std::vector<Cue> siblings;
    for (const Cue& other : cues) {
        if (laneOf(other) == lane) {
            siblings.push_back(other);
        }
    }
    std::sort(siblings.begin(), siblings.end(), [](const Cue& a, const Cue& b) {
        return a.timeMs() != b.timeMs() ? a.timeMs() < b.timeMs() : a.id() < b.id();
    });
    return siblings;
}

CueMove::CueMove(const Cue& cue, double originX, Ms lengthMs, double widthPx)
    : m_originX(originX)
    , m_startMs(cue.timeMs())
    , m_lengthMs(lengthMs)
    , m_widthPx(widthPx) {}

std::optional<MovePlace> CueMove::update(const Cue& current, const CueList& cues, const LaneLayout& layout,
                                         const SnapRule& snap, double pointerX, double pointerY) const {
    const Ms wanted =
        snap.snapped(saturatingAdd(m_startMs, timeDelta(pointerX, m_originX, m_widthPx, m_lengthMs)));
    // The whole clip of an audio cue stays within one hour of the start.
    const Ms clip = isClipKind(current.kind()) ? current.audioDurationMs() : 0;
    const Ms latest = std::min(snap.lengthMs, kMaxTimelineMs - clip);
    // A clip longer than the limit has no valid start, and the clamp below would get its bounds
    // reversed.
    if (latest < 0) {
        return std::nullopt;
    }
    const Ms t = std::clamp<Ms>(wanted, 0, latest);

    const std::string currentLane = laneOf(current);
    const std::string family = laneSection(currentLane) + "-";
    std::string target = currentLane;
    // Only lanes of the cue's own section can be a target; over any other row the cue keeps its
    // lane. A pointer exactly on a border belongs to the lower row.
    for (const LaneRow& row : layout.rows()) {
        if (row.lane.id.starts_with(family) && pointerY >= row.top && pointerY < row.top + row.height) {
            target = row.lane.id;
            break;
        }
    }
    // On its own lane the cue is anchored where it is now, so it slides within its gap and cannot
    // jump over a neighbour. On another lane the pointer's time picks the gap.
    std::optional<Ms> place = roomFor(cues, current, target, t, target == currentLane ? current.timeMs() : t);
    if (!place && target != currentLane) {
        target = currentLane;
        place = roomFor(cues, current, currentLane, t, current.timeMs());
    }
    if (!place) {
        return std::nullopt;
    }
    return MovePlace{*place, std::move(target)};
}

// For a clip these are the outer limits of both edges: a cue at 10,000 ms with an offset of 2,000
// and 6,000 ms of audio can reach from 8,000 to 14,000.
CueResize::CueResize(const Cue& cue, CueEdge edge, double originX, Ms lengthMs, double widthPx)
    : m_edge(edge)
    , m_originX(originX)
    , m_dragLengthMs(lengthMs)
    , m_widthPx(widthPx)
    , m_startMs(cue.timeMs())
    , m_spanMs(cue.spanMs())
    , m_audioStartMs(cue.timeMs() - cue.offsetMs())
    , m_audioEndMs(m_audioStartMs + cue.audioDurationMs()) {}

std::optional<ResizePlace> CueResize::update(const Cue& current, const CueList& cues, const SnapRule& snap,
                                             double pointerX, Ms lengthMs) const {
    // The scale is the one from the start of the drag, while the `lengthMs` passed in is the
    // present length and only limits the end edge.
    const Ms delta = timeDelta(pointerX, m_originX, m_widthPx, m_dragLengthMs);
    const std::vector<Cue> siblings = siblingsOf(cues, current);
    const auto self =
        std::find_if(siblings.begin(), siblings.end(), [&](const Cue& c) { return c.id() == current.id(); });
    if (self == siblings.end()) {
        return std::nullopt;
    }
    const bool section = current.kind() == EventKind::section;
    const bool clip = isClipKind(current.kind());
    const Ms shortest = section ? sectionFloor(current) : kShortestBlockMs;
    const Ms end = m_startMs + m_spanMs;

    if (m_edge == CueEdge::start) {
        Ms lower = 0;
        if (self != siblings.begin()) {
            const Cue& previous = *(self - 1);
            // The start edge shortens the previous section, which may give way down to its own floor.
            lower = previous.timeMs() + (section ? sectionFloor(previous) : previous.spanMs());
        }
        Ms upper = end - shortest;
        if (clip) {
            lower = std::max(lower, m_audioStartMs);
            // As for a move: the cue's time plus its whole clip stays within the hour that stored songs keep.
            upper = std::min(upper, kMaxTimelineMs - current.audioDurationMs());
        }
        if (lower > upper) {
            return std::nullopt;
        }
        // Clamping comes after snapping, so a limit wins over the grid and the edge may stop
        // between two grid lines. The end stays fixed, and the span takes up the difference.
        const Ms start = std::clamp(snap.snapped(saturatingAdd(m_startMs, delta)), lower, upper);
        return ResizePlace{start, end - start};
    }

    Ms upper = lengthMs;
    if (self + 1 != siblings.end()) {
        const Cue& next = *(self + 1);
        // A section's end may push into the next section until only that one's floor is left;
        // other cues stop at the next start. The result describes this cue alone, not the
        // shortened neighbour.
        upper = section ? next.timeMs() + next.spanMs() - sectionFloor(next) : next.timeMs();
    }
    if (clip) {
        upper = std::min(upper, m_audioEndMs);
    }
    const Ms lower = m_startMs + shortest;
    if (lower > upper) {
        return std::nullopt;
    }
    const Ms newEnd = std::clamp(snap.snapped(saturatingAdd(end, delta)), lower, upper);
    return ResizePlace{m_startMs, newEnd - m_startMs};
}

} // namespace vensara
