#pragma once

#include "page_console.h"
#include "routing.h"
#include "sections.h"
#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"
#include "waveform_map.h"

#include <map>
#include <optional>
#include <string>

namespace vensara {

// The fields of the page state that the transport shares with the rest of the page: the working copy, the
// settings it plays by, the selection and the console. The page owns them; the transport moves the playhead.
struct PageFields {
    CueList cues;
    LaneList lanes = defaultLanes();
    int bpm = 120;
    int beatsPerBar = 4;
    int beatUnit = 4;
    bool metronome = false;
    double metronomeVolume = 0.6;
    Ms lengthMs = 60000;
    std::optional<Ms> chosenLengthMs;
    Ms positionMs = 0;
    // Set once the song has been read; nothing is filed or stored before.
    bool loaded = false;
    std::optional<std::string> selectedCueId;
    std::optional<std::string> selectedLaneId;
    std::optional<std::string> pendingLabel;
    std::string bpmField = "120";
    bool liveMode = false;
    std::optional<CountIn> countInSetting;
    bool countInEverywhere = false;
    JumpTarget jumpTarget = JumpTarget::sections;
    // A take runs; `recordBusy` while one starts or stops, `stoppingRecord` while it stops. It goes into
    // `recordLaneId` at `recordStartMs`.
    bool recording = false;
    bool recordBusy = false;
    bool stoppingRecord = false;
    Ms recordStartMs = 0;
    std::optional<std::string> recordLaneId;
    // The busy overlay, while files are imported.
    bool busy = false;
    std::string busyText;
    WaveformMap waveforms;
    std::map<AudioSource, AudioRoute> sourceRoutes;
    PageConsole console;
};

} // namespace vensara
