// Moving and resizing cues on the canvas without a screen: snapping, the free gap a block may slide in, the
// lane a dragged block lands in, and the bounds of a dragged edge. Each drag keeps what it saw at its start
// and works every update out from that and the cue as the page last rebuilt it.
#pragma once

#include "canvas_geometry.h"
#include "sequence.h"
#include "tempo_map.h"
#include "time_units.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// How times picked on the canvas snap: to the nearest beat with the metronome grid, else to the time grid's
// step at the content width the grid is painted at, so that a snapped time falls on a drawn line.
struct SnapRule {
    bool snapToGrid = false;
    bool metronome = false;
    std::shared_ptr<const TempoMap> tempoMap;
    Ms lengthMs = 60000;
    double contentWidth = 600;

    Ms snapped(Ms t) const;
};

// The kinds whose blocks have edge strips.
bool resizable(EventKind kind);

// Where a cue with a span may stand in a lane near `wanted`: inside the free gap around `anchor` between the
// lane's other cues, clamped to it. None when `anchor` already overlaps a neighbour or the gap is too short.
// A cue without a span fits anywhere.
std::optional<Ms> roomFor(const CueList& cues, const Cue& cue, std::string_view laneId, Ms wanted, Ms anchor);

// The cues drawn in the same lane as `cue`, itself included, by time (equal times by id).
std::vector<Cue> siblingsOf(const CueList& cues, const Cue& cue);

// Where a move update puts the cue.
struct MovePlace {
    Ms timeMs = 0;
    std::string laneId;
    bool operator==(const MovePlace&) const = default;
};

// A move of an event pill, a marker or a block other than a section.
class CueMove {
public:
    // `originX` is the pointer's x where the drag began; `widthPx` and `lengthMs` the content width and the
    // timeline length then.
    CueMove(const Cue& cue, double originX, Ms lengthMs, double widthPx);

    // The place for the pointer at `pointerX` and at `pointerY` in the lane content's coordinates; `current`
    // is the cue as it stands now. None when the cue fits nowhere near: it then stays where it is.
    std::optional<MovePlace> update(const Cue& current, const CueList& cues, const LaneLayout& layout,
                                    const SnapRule& snap, double pointerX, double pointerY) const;

private:
    double m_originX;
    Ms m_startMs;
    Ms m_lengthMs;
    double m_widthPx;
};

enum class CueEdge { start, end };

// What a resize update gives the cue.
struct ResizePlace {
    Ms startMs = 0;
    Ms lengthMs = 0;
    bool operator==(const ResizePlace&) const = default;
};

// A drag of a block's edge strip: the other edge stays put; the dragged one stops at the neighbouring cues of
// its lane, at the shortest length (100 ms, or a section's floor), at the ends of an audio clip and at the
// timeline's length for the last cue.
class CueResize {
public:
    CueResize(const Cue& cue, CueEdge edge, double originX, Ms lengthMs, double widthPx);

    // None when no position satisfies the bounds (a neighbour already overlaps the cue).
    std::optional<ResizePlace> update(const Cue& current, const CueList& cues, const SnapRule& snap,
                                      double pointerX, Ms lengthMs) const;

    CueEdge edge() const { return m_edge; }

private:
    CueEdge m_edge;
    double m_originX;
    Ms m_dragLengthMs;
    double m_widthPx;
    Ms m_startMs;
    Ms m_spanMs;
    Ms m_audioStartMs;
    Ms m_audioEndMs;
};

} // namespace vensara
