#pragma once

#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

// The cue dialogs, one for each family of cues.
enum class CueEditorChoice { text, section, backing, audio, midiEvent, note };

// What a cue dialog opens with; the editor reads the fields it needs.
struct CueEditorRequest {
    CueEditorChoice editor = CueEditorChoice::note;
    std::optional<Cue> cue;
    EventKind textKind = EventKind::lyric; // what a new text line becomes
    Ms timeMs = 0;
    Ms lengthMs = 0;
    LaneList lanes;
};

// The modal dialogs that the page's commands open. Each opens without waiting and hands its answer to the
// continuation once, when it closes; none is an answer that the dialog was dismissed.
class PageDialogs {
public:
    virtual ~PageDialogs() = default;
    virtual void editCue(const CueEditorRequest& request, std::function<void(std::optional<Cue>)> done) = 0;
    virtual void askName(const std::string& title, const std::string& initial,
                         std::function<void(std::optional<std::string>)> done) = 0;
    // The system's open-files dialog for audio files; none picked when it was dismissed.
    virtual void pickAudioFiles(std::function<void(std::vector<std::filesystem::path>)> done) = 0;
};

} // namespace vensara
