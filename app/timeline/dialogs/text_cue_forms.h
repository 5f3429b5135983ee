// The states of the lyric and chord, marker, section and backing-track dialogs, with their validation and
// the cues they yield, free of any window.
#pragma once

#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"

#include <optional>
#include <string>
#include <vector>

namespace vensara {

// A lyric line or a chord.
struct TextCueForm {
    static constexpr int kChordMaxLength = 5;
    static constexpr int kLyricMaxLength = 300;
    static constexpr Ms kMinHoldMs = 100;
    static constexpr Ms kMaxHoldMs = 600000;
    static constexpr Ms kNewHoldMs = 4000;

    std::optional<Cue> cue;
    EventKind kind = EventKind::lyric; // lyric or chord
    Ms lengthMs = 0;
    std::string text;
    std::string time;
    std::string length; // the hold

    static TextCueForm open(const std::optional<Cue>& cue, EventKind kind, Ms timeMs, Ms lengthMs);

    bool isChord() const { return kind == EventKind::chord; }
    std::string title() const; // "New lyric", "Edit chord"
    // The longest hold: a cue already held longer on the canvas keeps its own hold saveable.
    Ms maxHoldMs() const;
    std::optional<std::string> textError() const;
    std::optional<std::string> timeError() const;
    std::optional<std::string> lengthError() const;
    std::optional<Cue> save() const;
};

// A marker with its note.
struct NoteForm {
    static constexpr int kNameMaxLength = 80;
    static constexpr int kNoteMaxLength = 2000;

    std::optional<Cue> cue;
    Ms lengthMs = 0;
    std::string name;
    std::string time;
    std::string note;

    static NoteForm open(const std::optional<Cue>& cue, Ms timeMs, Ms lengthMs);

    std::string title() const { return cue ? "Edit marker" : "New marker"; }
    std::optional<std::string> nameError() const;
    std::optional<std::string> timeError() const;
    std::optional<std::string> noteError() const;
    // An edited marker stays in its own sublane.
    std::optional<Cue> save() const;
};

// The name of a section.
struct SectionForm {
    static constexpr int kNameMaxLength = 60;

    Cue cue;
    std::string name;

    static SectionForm open(const Cue& cue) { return SectionForm{cue, cue.name()}; }

    std::optional<std::string> nameError() const;
    std::optional<Cue> save() const;
};

// The title, start and sublane of a backing track.
struct BackingForm {
    static constexpr int kTitleMaxLength = 80;

    Cue cue;
    std::vector<TimelineLane> sublanes; // the song's backing sublanes, in lane order
    std::string title;
    std::string time;
    std::string laneId;

    static BackingForm open(const Cue& cue, const LaneList& lanes);

    std::optional<std::string> titleError() const;
    std::optional<std::string> timeError() const;
    // "Duration: 10:00.000".
    std::string durationText() const;
    // The track keeps its clip and its crop, so that saving it unchanged leaves the audio where it was.
    std::optional<Cue> save() const;
};

} // namespace vensara
