/*
 * Turns the fields of the fake page into the canvas's arguments and turns the canvas's callbacks
 * back into changes of the working song. A callback that edits the song, the selection or the
 * position logs its name, replaces the field and rebuilds, and the rebuild hands a freshly built
 * set of arguments to the attached canvas. Other callbacks only leave a record, so a test sees
 * that they were called while the song stays as it was. The callbacks hold a pointer to the page,
 * so the page must outlive the canvas that holds them.
 */
#include "fake_page.h"

#include "cue_form.h"
#include "sections.h"

namespace vensara {

FakePage::FakePage(Song s)
    : song(std::move(s)) {}

// Computed anew from the cues and the chosen duration on each call, so a change to the cues is
// taken into account at the next rebuild.
Ms FakePage::lengthMs() const {
    return timelineDuration(song.cues, song.chosenDuration);
}

// Keeps a bare pointer and pushes nothing: the harness has already built the canvas from args(),
// so both agree at this moment. The canvas must stay alive for as long as the page may rebuild.
void FakePage::attach(TimelineCanvas& canvas) {
    m_canvas = &canvas;
}

// Does nothing before attach(), so the setters then change only the song. A test that writes a
// public field itself has to call this, or the canvas keeps the old value.
void FakePage::rebuild() {
    if (m_canvas) {
        m_canvas->setArguments(args());
    }
}

void FakePage::setCues(CueList cues) {
    song = song.copyWith({.cues = std::move(cues)});
    rebuild();
}

void FakePage::setLanes(LaneList lanes) {
    song = song.copyWith({.lanes = std::move(lanes)});
    rebuild();
}

// The counter is raised before it is used, so the first id is "new-1". Ids follow the order in
// which callbacks ask for them, and tests look items up by them.
std::string FakePage::newId() {
    return "new-" + std::to_string(++m_nextId);
}

// The values are a snapshot of this moment, while the callbacks capture the page and read its song
// when they run. A change therefore reaches the canvas only through another call of args().
TimelineCanvasArgs FakePage::args() {
    const Ms length = lengthMs();
    // This and the two helpers below are locals of args(), so the callbacks capture them by copy;
    // a reference would dangle once args() returns.
    const auto log = [this](std::string name) { calls.push_back(std::move(name)); };
    // Other lanes pass through as they are. An id that no lane has leaves the lanes alike but
    // still rebuilds.
    const auto mapLane = [this](const std::string& id, auto change) {
        setLanes(
            song.lanes.map([&](const TimelineLane& lane) { return lane.id == id ? change(lane) : lane; }));
    };
    // Matches by id and not by position, so the cue may come from an earlier snapshot of the list.
    const auto replaceCue = [this](const Cue& cue, Cue replacement) {
        setCues(song.cues.map([&](const Cue& c) { return c.id() == cue.id() ? replacement : c; }));
    };
    return TimelineCanvasArgs{
        .palette = palette,
        .onReorderLane =
            [this, log](const std::string& dragged, const std::string& target) {
                log("onReorderLane");
                setLanes(reorderLanes(song.lanes, dragged, target));
            },
        .lengthMs = length,
        .positionMs = song.position,
        .bpm = song.bpm,
        .beatUnit = song.beatUnit,
        .metronome = song.metronome,
        .tempoMap = TempoMap::of(song.bpm, song.beatsPerBar, song.beatUnit, song.cues, length),
        .snapToGrid = snapToGrid,
        .onCutSection =
            [this, log](Ms t) {
                log("onCutSection");
                // The id is drawn before splitSection runs, so each cut uses up a number whatever
                // comes of it.
                setCues(splitSection(song.cues, t, newId()));
            },
        .jumpTarget = jumpTarget,
        .invertZoomWheel = invertZoomWheel,
        .followPlayhead = followPlayhead,
        .playing = playing,
        .onZoom = [this](int percent) { zoomReports.push_back(percent); },
        .onAddMarker =
            [this, log] {
                log("onAddMarker");
                // The marker goes to the song's position, since this callback is given no time.
                setCues(song.cues.pushBack(Cue(CueData{.id = newId(),
                                                       .name = "Marker",
                                                       .timeMs = song.position,
                                                       .kind = EventKind::note,
                                                       .laneId = "markers"})));
            },
        .selectedLaneId = selectedLaneId,
        .onSelectLane =
            [this, log](const TimelineLane& lane) {
                log("onSelectLane");
                // Selecting a lane drops the selected cue, and onSelectCue does the reverse, so
                // after either one only a single selection remains.
                selectedLaneId = lane.id;
                selectedCueId.reset();
                rebuild();
            },
        .onToggleRecord = [log](const std::string&) { log("onToggleRecord"); },
        .recordingLaneId = recordingLaneId,
        .onAddAudioSublane = [log] { log("onAddAudioSublane"); },
        .onAddLyric = [log] { log("onAddLyric"); },
        .onAddChord = [log] { log("onAddChord"); },
        .onResizeCue =
            [this, log, replaceCue](const Cue& cue, Ms start, Ms span) {
                log("onResizeCue");
                // Only a section hands the whole cue list to the model; the other two branches
                // replace a single cue. A clip is trimmed, and any remaining kind gets its new
                // start and span directly.
                if (cue.kind() == EventKind::section) {
                    setCues(boundaryMoved(song.cues, cue, start, span));
                } else if (isClipKind(cue.kind())) {
                    replaceCue(cue, cue.trimmedFrom(start, span));
                } else {
                    replaceCue(cue, cue.at(start).withSpan(span));
                }
            },
        .waveforms = waveforms,
        .onLaneHeight =
            [log, mapLane](const TimelineLane& lane, double height) {
                log("onLaneHeight");
                mapLane(lane.id, [&](const TimelineLane& l) { return l.copyWith({.height = height}); });
            },
        .onLaneHeightEnd = [log] { log("onLaneHeightEnd"); },
        .onClearSelection =
            [this, log] {
                log("onClearSelection");
                selectedCueId.reset();
                selectedLaneId.reset();
                rebuild();
            },
        .onVolumeEnd = [log] { log("onVolumeEnd"); },
        .onLaneVolume =
            [log, mapLane](const TimelineLane& lane, double volume) {
                log("onLaneVolume");
                mapLane(lane.id, [&](const TimelineLane& l) { return l.copyWith({.volume = volume}); });
            },
        .takeStartMs = takeStartMs,
        .takeElapsedMs = takeElapsedMs,
        .cues = song.cues,
        .selectedCueId = selectedCueId,
        .lanes = song.lanes,
        .onSeek =
            [this, log](Ms t) {
                log("onSeek");
                song = song.copyWith({.position = t});
                rebuild();
            },
        .onNewAt =
            [this, log](Ms t) {
                log("onNewAt");
                // Only the time is kept and no cue is made, so the canvas is not rebuilt here.
                newAtTimes.push_back(t);
            },
        .onScrubStart = [] {},
        .onMoveEnd = [log] { log("onMoveEnd"); },
        .onSelectCue =
            [this, log](const Cue& cue) {
                log("onSelectCue");
                selectedCueId = cue.id();
                selectedLaneId.reset();
                rebuild();
            },
        .onEditCue = [log](const Cue&) { log("onEditCue"); },
        .onMoveCue =
            [log, replaceCue](const Cue& cue, Ms t, const std::string& lane) {
                log("onMoveCue");
                replaceCue(cue, cue.at(t, lane));
            },
        .onGoTo =
            [this, log](const Cue& cue) {
                log("onGoTo");
                // Selection and position are both set before the one rebuild, so the canvas never
                // gets the one without the other. Unlike onSelectCue, this leaves a selected lane
                // selected.
                selectedCueId = cue.id();
                song = song.copyWith({.position = cue.timeMs()});
                rebuild();
            },
        .onToggleCollapse =
            [log, mapLane](const TimelineLane& lane) {
                log("onToggleCollapse");
                // The flag is flipped on the page's own lane, not on the one passed in, so two
                // calls in a row cancel out even if both pass the same lane.
                mapLane(lane.id,
                        [](const TimelineLane& l) { return l.copyWith({.collapsed = !l.collapsed}); });
            },
        .onRenameLane = [log](const TimelineLane&) { log("onRenameLane"); },
        .onAddBackingSublane = [log] { log("onAddBackingSublane"); },
        .onAddEvent = [log] { log("onAddEvent"); },
        .onAddAudioCue = [log] { log("onAddAudioCue"); },
        .onImportAudio = [log](const std::string&) { log("onImportAudio"); },
    };
}

} // namespace vensara
