/*
 * Holds the rules behind the dialogs for lyrics, chords, markers, sections and backing tracks.
 * open() turns a cue, or the defaults for a new one, into editable texts; the error methods judge
 * those texts, and save() builds a cue only when none of them objects. Times stay as typed text
 * until save() reads them into milliseconds. An edited cue keeps its id, and a new lyric, chord or
 * marker gets one on saving.
 */
#include "text_cue_forms.h"

#include "cue_fields.h"
#include "library_store.h"
#include "rounding.h"
#include "text.h"

#include <algorithm>

namespace vensara {

namespace {

std::string timeBetween(const std::string& low, Ms highMs) {
    return "Enter a time between " + low + " and " + secondsReal(highMs) + "s";
}

} // namespace

TextCueForm TextCueForm::open(const std::optional<Cue>& cue, EventKind kind, Ms timeMs, Ms lengthMs) {
    TextCueForm form;
    form.cue = cue;
    form.kind = kind;
    form.lengthMs = lengthMs;
    form.text = cue ? cue->name() : std::string();
    form.time = secondsText(cue ? cue->timeMs() : timeMs);
    form.length = secondsText(cue ? cue->durationMs() : kNewHoldMs);
    return form;
}

std::string TextCueForm::title() const {
    return std::string(cue ? "Edit" : "New") + (isChord() ? " chord" : " lyric");
}

// A cue may already be longer than the usual maximum, so its own length then becomes the limit: at
// 900000 ms the limit is 900 s, not 600 s. Otherwise it could not be saved again unchanged.
Ms TextCueForm::maxHoldMs() const {
    return std::max(kMaxHoldMs, cue ? cue->durationMs() : Ms{0});
}

std::optional<std::string> TextCueForm::textError() const {
    return filledWithin(text, isChord() ? kChordMaxLength : kLyricMaxLength,
                        isChord() ? "Enter the chord" : "Enter the words");
}

std::optional<std::string> TextCueForm::timeError() const {
    if (secondsWithin(time, 0, lengthMs)) {
        return std::nullopt;
    }
    return timeBetween("0.0", lengthMs);
}

std::optional<std::string> TextCueForm::lengthError() const {
    if (secondsWithin(length, kMinHoldMs, maxHoldMs())) {
        return std::nullopt;
    }
    return timeBetween(secondsReal(kMinHoldMs), maxHoldMs());
}

// The checks must come first, since they refuse texts that do not read as a number and the reads
// below dereference the result.
std::optional<Cue> TextCueForm::save() const {
    if (textError() || timeError() || lengthError()) {
        return std::nullopt;
    }
    CueData d;
    d.id = cue ? cue->id() : newId();
    d.name = text::trimmed(text);
    d.timeMs = *readSecondsAsMs(time);
    d.kind = kind;
    d.durationMs = *readSecondsAsMs(length);
    d.laneId = isChord() ? "chords" : "lyrics";
    return Cue(std::move(d));
}

NoteForm NoteForm::open(const std::optional<Cue>& cue, Ms timeMs, Ms lengthMs) {
    NoteForm form;
    form.cue = cue;
    form.lengthMs = lengthMs;
    form.name = cue ? cue->name() : std::string("Marker");
    form.time = secondsText(cue ? cue->timeMs() : timeMs);
    form.note = cue ? cue->note() : std::string();
    return form;
}

std::optional<std::string> NoteForm::nameError() const {
    return filledWithin(name, kNameMaxLength, "Enter a name");
}

std::optional<std::string> NoteForm::noteError() const {
    return pastLimit(note, kNoteMaxLength);
}

std::optional<std::string> NoteForm::timeError() const {
    if (secondsWithin(time, 0, lengthMs)) {
        return std::nullopt;
    }
    return timeBetween("0", lengthMs);
}

std::optional<Cue> NoteForm::save() const {
    if (nameError() || timeError() || noteError()) {
        return std::nullopt;
    }
    CueData d;
    d.id = cue ? cue->id() : newId();
    d.name = text::trimmed(name);
    d.timeMs = *readSecondsAsMs(time);
    d.kind = EventKind::note;
    d.note = text::trimmed(note);
    // An edited marker stays in its sublane. For a new one the lane is left at its default.
    if (cue) {
        d.laneId = cue->laneId();
    }
    return Cue(std::move(d));
}

std::optional<std::string> SectionForm::nameError() const {
    return filledWithin(name, kNameMaxLength, "Enter a name");
}

std::optional<Cue> SectionForm::save() const {
    if (nameError()) {
        return std::nullopt;
    }
    // The new cue starts from empty data, so whatever a rename should preserve has to be copied
    // here.
    CueData d;
    d.id = cue.id();
    d.name = text::trimmed(name);
    d.timeMs = cue.timeMs();
    d.kind = cue.kind();
    d.durationMs = cue.durationMs();
    d.laneId = cue.laneId();
    return Cue(std::move(d));
}

// Collects the lanes whose id starts with "backing-", in the order of the song; the plain
// "backing" lane does not match.
BackingForm BackingForm::open(const Cue& cue, const LaneList& lanes) {
    std::vector<TimelineLane> sublanes;
    for (const TimelineLane& lane : lanes) {
        if (lane.id.starts_with("backing-")) {
            sublanes.push_back(lane);
        }
    }
    const bool listed = std::any_of(sublanes.begin(), sublanes.end(),
                                    [&cue](const TimelineLane& lane) { return lane.id == cue.laneId(); });
    // A track outside the listed sublanes starts on the first of them, so that SAVE yields a listed one.
    std::string laneId = listed || sublanes.empty() ? cue.laneId() : sublanes.front().id;
    // With no sublanes at all, the track's own lane id is kept, as there is no first one to take.
    return BackingForm{cue, std::move(sublanes), cue.name(), secondsText(cue.timeMs()), std::move(laneId)};
}

std::optional<std::string> BackingForm::titleError() const {
    return filledWithin(title, kTitleMaxLength, "Enter a title");
}

std::optional<std::string> BackingForm::timeError() const {
    const std::optional<Ms> start = readSecondsAsMs(time);
    // Counts the clip's full length, not the part in use: a 600 s clip may start at 3000 s at the
    // latest. The saturating sum keeps a huge typed start from overflowing and seeming to fit.
    if (start && *start >= 0 && saturatingAdd(*start, cue.audioDurationMs()) <= kMaxTimelineMs) {
        return std::nullopt;
    }
    return "The clip must fit within one hour.";
}

std::string BackingForm::durationText() const {
    return "Duration: " + timecode(cue.audioDurationMs());
}

std::optional<Cue> BackingForm::save() const {
    if (titleError() || timeError()) {
        return std::nullopt;
    }
    // Only title, start and lane come from the form. The clip's id, lengths and offset are carried
    // over, so moving a track does not change which part of it plays.
    CueData d;
    d.id = cue.id();
    d.name = text::trimmed(title);
    d.timeMs = *readSecondsAsMs(time);
    d.kind = EventKind::backing;
    d.audioId = cue.audioId();
    d.audioDurationMs = cue.audioDurationMs();
    d.durationMs = cue.durationMs();
    d.offsetMs = cue.offsetMs();
    d.laneId = laneId;
    return Cue(std::move(d));
}

} // namespace vensara
