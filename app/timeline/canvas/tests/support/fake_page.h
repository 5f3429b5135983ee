// A stand-in for the timeline page in the canvas's tests: it keeps a working copy of a song, hands the canvas
// its arguments, applies each callback with the model's own operations, records what was called and rebuilds
// the canvas as the page does.
#pragma once

#include "timeline_canvas.h"

#include <string>
#include <vector>

namespace vensara {

class FakePage {
public:
    explicit FakePage(Song song = {});

    Song song;
    bool playing = false;
    bool followPlayhead = false;
    bool invertZoomWheel = false;
    bool snapToGrid = false;
    JumpTarget jumpTarget = JumpTarget::sections;
    LanePalette palette;
    WaveformMap waveforms;
    std::optional<std::string> selectedCueId;
    std::optional<std::string> selectedLaneId;
    std::optional<std::string> recordingLaneId;
    std::optional<Ms> takeStartMs;
    Ms takeElapsedMs = 0;

    // The percents the canvas reported, and the name of every other callback in the order called.
    std::vector<int> zoomReports;
    std::vector<std::string> calls;
    // The times that double-clicks on empty lane space asked for a new marker at.
    std::vector<Ms> newAtTimes;

    Ms lengthMs() const;
    TimelineCanvasArgs args();
    // From now on every change rebuilds this canvas.
    void attach(TimelineCanvas& canvas);
    void rebuild();

private:
    void setCues(CueList cues);
    void setLanes(LaneList lanes);
    std::string newId();

    TimelineCanvas* m_canvas = nullptr;
    int m_nextId = 0;
};

} // namespace vensara
