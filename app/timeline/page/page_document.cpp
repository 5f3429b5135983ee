/*
 * Carries out the edits of the open song on the shared PageFields and turns them into undo steps
 * and saves. A typical edit sets pendingLabel, puts new lists in the fields and ends in save when
 * cues changed, or in persist when only lanes did. save brings length, sections, transport and
 * audio into line and then calls persist, which goes through store to the history and the library.
 * Drags change the fields without storing until finishMove. Dialog answers come back later through
 * whileAlive, and undo and redo put a snapshot back through applyEdit.
 */
#include "page_document.h"

#include "errors.h"
#include "library_store.h"
#include "sections.h"
#include "text_cues.h"

#include <algorithm>
#include <map>

namespace vensara {

namespace {

CueList replaced(const CueList& cues, const std::string& id, const Cue& by) {
    return cues.map([&](const Cue& cue) { return cue.id() == id ? by : cue; });
}

bool isBackingSublane(std::string_view laneId) {
    return laneId.starts_with("backing-");
}

} // namespace

// Removes the cue of the same id first, so one call serves both new and changed cues. The cue is
// appended before a stable sort, so it lands behind others of equal time: with cues at 0, 1000 and
// 1000, a new one at 1000 comes last.
CueList insertedByTime(const CueList& cues, const Cue& cue) {
    std::vector<Cue> sorted = cues.filter([&](const Cue& c) { return c.id() != cue.id(); }).toVector();
    sorted.push_back(cue);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Cue& a, const Cue& b) { return a.timeMs() < b.timeMs(); });
    return CueList(std::move(sorted));
}

PageDocument::PageDocument(PageFields& fields, Transport& transport, LibraryStore* library,
                           PageDialogs& dialogs, Song song, PageDocumentHooks hooks)
    : m_fields(fields)
    , m_transport(transport)
    , m_library(library)
    , m_dialogs(dialogs)
    , m_song(std::move(song))
    , m_hooks(std::move(hooks)) {}

// The returned function holds only a weak pointer to m_self, which expires with the document, so a
// late answer is dropped. Locking it does not keep the document alive; it only shows that it
// exists. The first star reaches the stored pointer, the second the document.
template <class Answer>
std::function<void(Answer)> PageDocument::whileAlive(std::function<void(PageDocument&, Answer)> then) {
    return [self = std::weak_ptr<PageDocument*>(m_self), then = std::move(then)](Answer answer) {
        if (const auto alive = self.lock()) {
            then(**alive, std::move(answer));
        }
    };
}

void PageDocument::rebuild() {
    if (m_hooks.rebuild) {
        m_hooks.rebuild();
    }
}

// An edit that nobody named goes by "edit".
SongEdit PageDocument::documentNow() const {
    return SongEdit{.label = m_fields.pendingLabel.value_or("edit"),
                    .cues = m_fields.cues,
                    .lanes = m_fields.lanes,
                    .bpm = m_fields.bpm,
                    .beatsPerBar = m_fields.beatsPerBar,
                    .beatUnit = m_fields.beatUnit,
                    .chosenDuration = m_fields.chosenLengthMs,
                    .metronome = m_fields.metronome,
                    .metronomeVolume = m_fields.metronomeVolume};
}

void PageDocument::recordEdit() {
    if (!m_fields.loaded) {
        // Until the song is loaded nothing is filed, and a label already set stays pending.
        return;
    }
    // Recorded before the label is cleared, because documentNow reads the label.
    m_history.record(documentNow());
    m_fields.pendingLabel.reset();
}

bool PageDocument::persist() {
    try {
        store();
    } catch (const std::exception& error) {
        m_transport.message("Could not save this song: " + textFormOf(error), ReportKind::failure);
        return false;
    }
    return true;
}

void PageDocument::store() {
    if (!m_fields.loaded) {
        return;
    }
    // Comes before the library is touched, so undo works without a library and the history has the
    // edit even when saveSong throws.
    recordEdit();
    if (m_library == nullptr) {
        return;
    }
    m_library->saveSong(m_song.copyWith({.duration = m_fields.lengthMs,
                                         .chosenDuration = m_fields.chosenLengthMs,
                                         .bpm = m_fields.bpm,
                                         .position = m_fields.positionMs,
                                         .metronome = m_fields.metronome,
                                         .beatsPerBar = m_fields.beatsPerBar,
                                         .beatUnit = m_fields.beatUnit,
                                         .metronomeVolume = m_fields.metronomeVolume,
                                         .cues = m_fields.cues,
                                         .lanes = m_fields.lanes}));
}

// The order matters: the length is worked out first because tidySections needs it, and the
// transport takes the cues only once they are tidied. Storing comes last, so it writes the final
// state.
bool PageDocument::save() {
    m_fields.lengthMs = timelineDuration(m_fields.cues, m_fields.chosenLengthMs);
    m_fields.cues = tidySections(m_fields.cues, m_fields.lengthMs, newId());
    rebuild();
    // A shorter song may leave the playhead beyond its end: with a length of 180000 and a position
    // of 190000, it seeks to 180000.
    if (m_fields.lengthMs < m_fields.positionMs) {
        m_transport.seek(m_fields.lengthMs);
    }
    m_transport.takeCues();
    if (m_hooks.prepareAudio) {
        m_hooks.prepareAudio();
    }
    return persist();
}

void PageDocument::undo() {
    if (!m_history.canUndo()) {
        return;
    }
    // Read before the history moves, since afterwards the label would belong to another step.
    const std::string name = m_history.undoLabel().value_or("edit");
    applyEdit(m_history.undo());
    // A failed save is reported after it, so that the status line shows the failure.
    m_transport.message("Undid " + name + ".");
    persist();
}

void PageDocument::redo() {
    if (!m_history.canRedo()) {
        return;
    }
    const std::string name = m_history.redoLabel().value_or("edit");
    applyEdit(m_history.redo());
    m_transport.message("Redid " + name + ".");
    persist();
}

// Puts the snapshot in the fields and brings what is derived from it up to date. Nothing is stored
// here; undo and redo call persist afterwards.
void PageDocument::applyEdit(const std::optional<SongEdit>& edit) {
    if (!edit) {
        return;
    }
    // The fold and the row height are the user's view of the lanes, not part of the song's history.
    std::map<std::string, const TimelineLane*, std::less<>> present;
    for (const TimelineLane& lane : m_fields.lanes) {
        present.emplace(lane.id, &lane);
    }
    // The pointers in the map lead into the list being replaced here, so they must not be used
    // after this assignment.
    m_fields.lanes = edit->lanes.map([&](const TimelineLane& lane) {
        const auto found = present.find(lane.id);
        if (found == present.end()) {
            // A lane that the working copy lacks, such as a deleted one coming back, takes its
            // fold and height from the snapshot.
            return lane;
        }
        TimelineLane kept = lane;
        kept.collapsed = found->second->collapsed;
        // A lane with no height of its own at present keeps the one in the snapshot.
        if (found->second->height) {
            kept.height = found->second->height;
        }
        return kept;
    });
    m_fields.cues = edit->cues;
    m_fields.bpm = edit->bpm;
    m_fields.metronome = edit->metronome;
    m_fields.beatsPerBar = edit->beatsPerBar;
    m_fields.beatUnit = edit->beatUnit;
    m_fields.metronomeVolume = edit->metronomeVolume;
    m_fields.chosenLengthMs = edit->chosenDuration;
    // The snapshot holds the chosen length but not the resulting one, so that is worked out again
    // from the restored cues.
    m_fields.lengthMs = timelineDuration(m_fields.cues, m_fields.chosenLengthMs);
    // The playhead is not part of an edit, so it stays where it was unless the song now ends
    // earlier: 50000 becomes 30000 in a song of 30000.
    m_fields.positionMs = std::clamp<Ms>(m_fields.positionMs, 0, m_fields.lengthMs);
    // The selected cue or lane may not exist in the restored lists.
    m_fields.selectedCueId.reset();
    m_fields.selectedLaneId.reset();
    m_fields.bpmField = std::to_string(m_fields.bpm);
    rebuild();
    m_transport.takeCues(true);
    if (m_hooks.prepareAudio) {
        m_hooks.prepareAudio();
    }
}

// Replaces the cue by its id and leaves its place in the list alone, so a drag does not reorder
// the cues.
void PageDocument::moveCue(const Cue& cue, Ms ms, const std::string& laneId) {
    m_fields.cues = replaced(m_fields.cues, cue.id(), cue.at(ms, laneId));
    rebuild();
}

// A section goes through boundaryMoved, which gives back the whole cue list, not just one changed
// cue. Audio and backing cues are trimmed from the new start, while other kinds simply take the
// new start and span.
void PageDocument::resizeCue(const Cue& cue, Ms start, Ms length) {
    if (cue.kind() == EventKind::section) {
        m_fields.cues = boundaryMoved(m_fields.cues, cue, start, length);
    } else if (cue.kind() == EventKind::audio || cue.kind() == EventKind::backing) {
        m_fields.cues = replaced(m_fields.cues, cue.id(), cue.trimmedFrom(start, length));
    } else {
        m_fields.cues = replaced(m_fields.cues, cue.id(), cue.at(start).withSpan(length));
    }
    rebuild();
}

// The label is set only here, so a whole drag is filed in one go, however many steps it took.
void PageDocument::finishMove() {
    m_fields.pendingLabel = "the move";
    save();
}

void PageDocument::changeLane(std::string_view laneId, const LaneChanges& changes) {
    m_fields.lanes = m_fields.lanes.map(
        [&](const TimelineLane& lane) { return lane.id == laneId ? lane.copyWith(changes) : lane; });
    rebuild();
}

// Changes the working copy only; the height reaches the library with the next call that stores the
// song.
void PageDocument::laneHeight(const TimelineLane& lane, double height) {
    changeLane(lane.id, {.height = height});
}

void PageDocument::toggleCollapse(const TimelineLane& lane) {
    // Looked up again by id, so that the fold is flipped from its present state and not from the
    // caller's copy, which may be older.
    const auto current = std::find_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                                      [&](const TimelineLane& l) { return l.id == lane.id; });
    if (current == m_fields.lanes.end()) {
        return;
    }
    changeLane(lane.id, {.collapsed = !current->collapsed});
    persist();
}

// The first match wins, so the order of the tests decides. Text comes first, and a section or
// backing cue is settled before the audio flag is looked at. With no cue and no flag the note
// dialog opens. Only the backing dialog is given the lanes.
CueEditorRequest PageDocument::editorFor(const CueEdit& request) const {
    const auto is = [&](EventKind kind) { return request.cue && request.cue->kind() == kind; };
    CueEditorRequest editor{.cue = request.cue,
                            .timeMs = request.time.value_or(m_fields.positionMs),
                            .lengthMs = m_fields.lengthMs};
    if (is(EventKind::lyric) || is(EventKind::chord) || request.lyric || request.chord) {
        editor.editor = CueEditorChoice::text;
        // Chord wins over lyric: a request with both flags, or a lyric flag on a chord cue, gives
        // a chord.
        editor.textKind = request.chord || is(EventKind::chord) ? EventKind::chord : EventKind::lyric;
    } else if (is(EventKind::section)) {
        editor.editor = CueEditorChoice::section;
    } else if (is(EventKind::backing)) {
        editor.editor = CueEditorChoice::backing;
        editor.lanes = m_fields.lanes;
    } else if (request.audio || is(EventKind::audio)) {
        editor.editor = CueEditorChoice::audio;
    } else if ((request.cue && isEvent(request.cue->kind())) || request.midiEvent) {
        editor.editor = CueEditorChoice::midiEvent;
    } else {
        editor.editor = CueEditorChoice::note;
    }
    return editor;
}

void PageDocument::edit(const CueEdit& request) {
    // No cue dialog opens during a recording or while recordBusy is set.
    if (m_fields.recording || m_fields.recordBusy) {
        return;
    }
    m_dialogs.editCue(
        editorFor(request),
        whileAlive<std::optional<Cue>>([given = request.cue](PageDocument& document, std::optional<Cue> cue) {
            if (cue) {
                document.fileEdited(given, std::move(*cue));
            }
        }));
}

void PageDocument::fileEdited(const std::optional<Cue>& given, Cue returned) {
    if (returned.kind() == EventKind::audio) {
        // The lane is settled here, whatever the dialog returned. A changed cue asks for the audio
        // sublane it was on, for example "audio-2", and a new one asks for "audio-1"; audioLaneFor
        // falls back if that lane is gone.
        returned = returned.at(
            returned.timeMs(),
            audioLaneFor(given && given->laneId().starts_with("audio-") ? given->laneId() : "audio-1"));
    }
    m_fields.pendingLabel = given ? "the edit" : "the new " + std::string(label(returned.kind()));
    m_fields.cues = insertedByTime(m_fields.cues, returned);
    m_fields.selectedCueId = returned.id();
    m_fields.selectedLaneId.reset();
    rebuild();
    save();
}

// May add a lane to the working copy without storing it, so the caller has to save. fileEdited
// does so after placing the cue, which puts the new lane and the cue in the same undo step.
std::string PageDocument::audioLaneFor(std::string_view wanted) {
    const auto isSublane = [](const TimelineLane& lane) { return lane.id.starts_with("audio-"); };
    auto lane = std::find_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                             [&](const TimelineLane& l) { return isSublane(l) && l.id == wanted; });
    if (lane == m_fields.lanes.end()) {
        lane = std::find_if(m_fields.lanes.begin(), m_fields.lanes.end(), isSublane);
    }
    if (lane != m_fields.lanes.end()) {
        return lane->id;
    }
    const TimelineLane added = nextSublane("audio");
    m_fields.lanes = m_fields.lanes.pushBack(added);
    return added.id;
}

void PageDocument::addTextCue(EventKind kind) {
    const Ms at = m_fields.positionMs;
    std::optional<Ms> after;
    for (const Cue& line : textCues(m_fields.cues, kind)) {
        // The end is exclusive. A line at 10000 with a span of 4000 sends a playhead at 12000 to
        // 14000, while a playhead already at 14000 is past it and stays. If several lines cover
        // the playhead, the last one in the list decides.
        if (line.timeMs() <= at && at < line.timeMs() + line.spanMs()) {
            after = line.timeMs() + line.spanMs();
        }
    }
    edit({.time = after.value_or(at), .lyric = kind == EventKind::lyric, .chord = kind == EventKind::chord});
}

// A marker is a note cue with no duration. It carries a backing lane's id, which deleteLane allows
// for by keeping notes.
void PageDocument::addMarker() {
    m_fields.pendingLabel = "the new marker";
    const Cue marker(CueData{.id = newId(),
                             .name = "Marker",
                             .timeMs = m_fields.positionMs,
                             .channel = 1,
                             .number = 60,
                             .value = 100,
                             .kind = EventKind::note,
                             .audioDurationMs = 0,
                             .durationMs = 0,
                             .offsetMs = 0,
                             .laneId = "backing-1"});
    m_fields.cues = m_fields.cues.pushBack(marker);
    m_fields.selectedCueId = marker.id();
    m_fields.selectedLaneId.reset();
    save();
}

void PageDocument::cutSection(Ms ms) {
    const CueList cut = splitSection(m_fields.cues, ms, newId());
    // An unchanged list means that no cut was made, so this returns before a label is set or
    // anything is stored.
    if (cut.sameAs(m_fields.cues)) {
        m_transport.message("Too close to the edge of the part to cut it there.");
        return;
    }
    m_fields.pendingLabel = "the cut";
    m_fields.cues = cut;
    save();
}

void PageDocument::reorderLane(std::string_view dragged, std::string_view target) {
    const LaneList reordered = reorderLanes(m_fields.lanes, dragged, target);
    // Dropping a lane where it already is must not leave a label pending for the next edit.
    if (reordered.sameAs(m_fields.lanes)) {
        return;
    }
    m_fields.pendingLabel = "the lane order";
    m_fields.lanes = reordered;
    rebuild();
    // Lane order affects neither the length nor the sections, so persist is enough here.
    persist();
}

void PageDocument::addLane(std::string_view family) {
    m_fields.pendingLabel = "the new lane";
    m_fields.lanes = m_fields.lanes.pushBack(nextSublane(family));
    rebuild();
    persist();
}

// Builds the lane without adding it. The hyphen in the prefix keeps the parent out of the count:
// with "audio", "audio-1" and "audio-2" the count is 2 and the name ends in 3. The number serves
// the name only; the id is made with newId.
TimelineLane PageDocument::nextSublane(std::string_view family) const {
    const std::string prefix = std::string(family) + "-";
    const auto count = std::count_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                                     [&](const TimelineLane& lane) { return lane.id.starts_with(prefix); });
    const auto parent = std::find_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                                     [&](const TimelineLane& lane) { return lane.id == family; });
    // The parent's current name is used, with a fixed text only when the family has no parent
    // lane.
    const std::string base = parent != m_fields.lanes.end() ? parent->name
                             : family == "audio"            ? "Audio Cues"
                                                            : "Backing Tracks";
    return TimelineLane{.id = prefix + newId(), .name = base + " " + std::to_string(count + 1)};
}

// Can run many times while the knob turns, so it does not store. The label stays pending until the
// edit is filed.
void PageDocument::laneVolume(const TimelineLane& lane, double volume) {
    m_fields.pendingLabel = "the volume change";
    changeLane(lane.id, {.volume = volume});
    m_transport.startMix();
}

void PageDocument::renameLane(const TimelineLane& lane) {
    m_dialogs.askName("Rename sublane", lane.name,
                      whileAlive<std::optional<std::string>>(
                          [id = lane.id](PageDocument& document, std::optional<std::string> name) {
                              if (!name) {
                                  return;
                              }
                              document.m_fields.pendingLabel = "the rename";
                              document.changeLane(id, {.name = std::move(name)});
                              document.persist();
                          }));
}

// Selecting a cue clears the lane and the other way round, which keeps at most one selected. The
// selection is not stored with the song.
void PageDocument::selectCue(const Cue& cue) {
    m_fields.selectedCueId = cue.id();
    m_fields.selectedLaneId.reset();
    rebuild();
}

void PageDocument::selectLane(const TimelineLane& lane) {
    m_fields.selectedLaneId = lane.id;
    m_fields.selectedCueId.reset();
    rebuild();
}

void PageDocument::clearSelection() {
    m_fields.selectedCueId.reset();
    m_fields.selectedLaneId.reset();
    rebuild();
}

// The selected id can outlast its cue, so it is looked up each time, and a missing cue counts as
// no selection. The result is a copy, which stays valid when the lists are replaced.
std::optional<Cue> PageDocument::selected() const {
    if (!m_fields.selectedCueId) {
        return std::nullopt;
    }
    const auto found = std::find_if(m_fields.cues.begin(), m_fields.cues.end(),
                                    [&](const Cue& cue) { return cue.id() == *m_fields.selectedCueId; });
    if (found == m_fields.cues.end()) {
        return std::nullopt;
    }
    return *found;
}

// The cue is tried first, then the lane. A hyphen tells a sublane such as "backing-1" from a
// family such as "backing".
bool PageDocument::deleteSelection() {
    if (const auto cue = selected()) {
        deleteCue(*cue);
        return true;
    }
    if (!m_fields.selectedLaneId) {
        return false;
    }
    const auto lane = std::find_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                                   [&](const TimelineLane& l) { return l.id == *m_fields.selectedLaneId; });
    // Lane families are never deleted.
    if (lane == m_fields.lanes.end() || lane->id.find('-') == std::string::npos) {
        return false;
    }
    deleteLane(*lane);
    return true;
}

void PageDocument::deleteCue(const Cue& cue) {
    m_fields.pendingLabel = "deleting " + cue.name();
    m_fields.cues = m_fields.cues.filter([&](const Cue& c) { return c.id() != cue.id(); });
    m_fields.selectedCueId.reset();
    // Goes through save, because removing a cue can shorten the timeline and affect the sections.
    save();
}

void PageDocument::deleteLane(const TimelineLane& lane) {
    // A song keeps a backing sublane: the store refuses one without.
    const bool lastBacking = isBackingSublane(lane.id) &&
                             std::count_if(m_fields.lanes.begin(), m_fields.lanes.end(),
                                           [](const TimelineLane& l) { return isBackingSublane(l.id); }) == 1;
    if (lastBacking) {
        m_transport.message("The last backing sublane cannot be deleted.");
        return;
    }
    m_fields.pendingLabel = "deleting " + lane.name;
    // Markers carry a backing lane's id but are drawn in the markers row, so they stay.
    m_fields.cues = m_fields.cues.filter(
        [&](const Cue& cue) { return cue.kind() == EventKind::note || laneOf(cue) != lane.id; });
    // The lane may be an element of this very list, as when deleteSelection passes it, so it must
    // not be read after this assignment. That is why the label and the cues are dealt with first.
    m_fields.lanes = m_fields.lanes.filter([&](const TimelineLane& l) { return l.id != lane.id; });
    m_fields.selectedLaneId.reset();
    save();
}

} // namespace vensara
