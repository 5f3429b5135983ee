/*
 * Merges the wired callbacks with the current page state into a fresh set of canvas arguments; the
 * state's values replace those in the copy, and `callbacks` itself stays untouched.
 */
#include "page_canvas_args.h"

namespace vensara {

TimelineCanvasArgs pageCanvasArgs(const TimelineCanvasArgs& callbacks, const PageScreenState& state) {
    const PageFields& fields = state.fields;
    TimelineCanvasArgs args = callbacks;
    args.palette = state.palette;
    args.lengthMs = fields.lengthMs;
    args.positionMs = fields.positionMs;
    args.bpm = fields.bpm;
    args.beatUnit = fields.beatUnit;
    args.metronome = fields.metronome;
    args.tempoMap = state.tempoMap;
    args.snapToGrid = state.snapToGrid;
    args.jumpTarget = fields.jumpTarget;
    args.invertZoomWheel = state.invertZoomWheel;
    args.followPlayhead = state.followPlayhead;
    args.playing = state.playing;
    args.selectedLaneId = fields.selectedLaneId;
    args.selectedCueId = fields.selectedCueId;
    args.cues = fields.cues;
    args.lanes = fields.lanes;
    args.waveforms = fields.waveforms;
    // Either flag counts as a take. With neither set, lane and start are passed as empty, so
    // values left in the fields from an earlier take do not reach the canvas.
    const bool take = fields.recording || fields.recordBusy;
    args.recordingLaneId = take ? fields.recordLaneId : std::nullopt;
    args.takeStartMs = take ? std::optional(fields.recordStartMs) : std::nullopt;
    args.takeElapsedMs = state.takeElapsedMs;
    return args;
}

} // namespace vensara
