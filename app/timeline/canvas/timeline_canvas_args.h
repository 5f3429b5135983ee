// Everything the page hands the canvas on every rebuild: the song's working copy, the view settings and the
// callbacks through which every change the user makes on the canvas leaves it.
#pragma once

#include "canvas_scene.h"
#include "sections.h"
#include "sequence.h"
#include "tempo_map.h"
#include "time_units.h"
#include "timeline_lane.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vensara {

struct TimelineCanvasArgs {
    LanePalette palette;
    std::function<void(const std::string& dragged, const std::string& target)> onReorderLane;
    Ms lengthMs = 60000;
    Ms positionMs = 0;
    // The base tempo and beat unit; the beat grid itself comes from the tempo map, so the canvas draws
    // nothing from these.
    int bpm = 120;
    int beatUnit = 4;
    bool metronome = false;
    std::shared_ptr<const TempoMap> tempoMap;
    bool snapToGrid = false;
    std::function<void(Ms)> onCutSection;
    JumpTarget jumpTarget = JumpTarget::sections;
    bool invertZoomWheel = false;
    bool followPlayhead = false;
    bool playing = false;
    std::function<void(int percent)> onZoom;
    std::function<void()> onAddMarker;
    std::optional<std::string> selectedLaneId;
    std::function<void(const TimelineLane&)> onSelectLane;
    std::function<void(const std::string& laneId)> onToggleRecord;
    std::optional<std::string> recordingLaneId;
    std::function<void()> onAddAudioSublane; // may be absent
    std::function<void()> onAddLyric;
    std::function<void()> onAddChord;
    std::function<void(const Cue&, Ms start, Ms length)> onResizeCue;
    WaveformMap waveforms;
    std::function<void(const TimelineLane&, double height)> onLaneHeight;
    std::function<void()> onLaneHeightEnd;
    std::function<void()> onClearSelection;
    std::function<void()> onVolumeEnd;
    std::function<void(const TimelineLane&, double volume)> onLaneVolume;
    std::optional<Ms> takeStartMs;
    Ms takeElapsedMs = 0;
    CueList cues;
    std::optional<std::string> selectedCueId;
    LaneList lanes;
    std::function<void(Ms)> onSeek;
    std::function<void(Ms)> onNewAt;
    std::function<void()> onScrubStart;
    std::function<void()> onMoveEnd;
    std::function<void(const Cue&)> onSelectCue;
    std::function<void(const Cue&)> onEditCue;
    std::function<void(const Cue&, Ms time, const std::string& laneId)> onMoveCue;
    std::function<void(const Cue&)> onGoTo;
    std::function<void(const TimelineLane&)> onToggleCollapse;
    std::function<void(const TimelineLane&)> onRenameLane;
    std::function<void()> onAddBackingSublane; // may be absent
    std::function<void()> onAddEvent;
    std::function<void()> onAddAudioCue;
    std::function<void(const std::string& laneId)> onImportAudio;
};

// Calls one of the page's callbacks, when given, through a copy: the page may rebuild the canvas from inside
// it, replacing the arguments that hold the original.
template <typename Callback, typename... Args> void callPage(const Callback& callback, Args&&... args) {
    if (callback) {
        Callback copy = callback;
        copy(std::forward<Args>(args)...);
    }
}

} // namespace vensara
