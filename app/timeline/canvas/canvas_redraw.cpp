/*
 * Compares two sets of canvas arguments field by field.
 */
#include "canvas_redraw.h"

namespace vensara {

bool onlyPlayheadMoved(const TimelineCanvasArgs& before, const TimelineCanvasArgs& now) {
    // One difference is enough for a full build. An argument that newly affects the drawing must
    // join this list, or its change alone would pass as a playhead move.
    return before.cues.sameAs(now.cues) && before.lanes.sameAs(now.lanes) &&
           before.palette.overrides == now.palette.overrides && before.waveforms == now.waveforms &&
           before.lengthMs == now.lengthMs && before.bpm == now.bpm && before.beatUnit == now.beatUnit &&
           before.metronome == now.metronome && before.tempoMap == now.tempoMap &&
           before.jumpTarget == now.jumpTarget && before.selectedLaneId == now.selectedLaneId &&
           before.recordingLaneId == now.recordingLaneId && before.takeStartMs == now.takeStartMs &&
           before.takeElapsedMs == now.takeElapsedMs && before.selectedCueId == now.selectedCueId;
}

} // namespace vensara
