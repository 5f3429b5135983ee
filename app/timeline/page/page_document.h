#pragma once

#include "edit_history.h"
#include "page_dialogs.h"
#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"
#include "transport.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

class LibraryStore;

// What the document calls back in the page.
struct PageDocumentHooks {
    std::function<void()> rebuild;
    // Starts readying the song's audio without waiting for it.
    std::function<void()> prepareAudio;
};

// What a cue dialog is opened for: a cue to change, or a new cue at a time (the playhead when none), of the
// family that the flags name.
struct CueEdit {
    std::optional<Cue> cue;
    std::optional<Ms> time;
    bool audio = false;
    bool lyric = false;
    bool chord = false;
    bool midiEvent = false;
};

// The cues with `cue` in place of the one of its id (or added), in time order.
CueList insertedByTime(const CueList& cues, const Cue& cue);

// The page's working copy of the open song: every change of it, its undo history and its saving. A change
// is named (`pendingLabel`), made with new lists (the history holds the old ones as they are), and then
// followed up by `save` or `persist`. UI thread only.
class PageDocument {
public:
    // `song` is the song the page was opened with (its id, collection and name are stored with every save);
    // the library and the dialogs are lent, and without a library nothing is stored. Destroying the document
    // is the page going away: a dialog still open then changes nothing when it answers.
    PageDocument(PageFields& fields, Transport& transport, LibraryStore* library, PageDialogs& dialogs,
                 Song song, PageDocumentHooks hooks);

    const EditHistory& history() const { return m_history; }
    // The history starts again from the working copy as it is.
    void resetHistory() { m_history.reset(documentNow()); }

    // The working copy as a snapshot, sharing its lists.
    SongEdit documentNow() const;
    // Files the working copy under the pending label (once the song is loaded) and clears the label.
    void recordEdit();
    // Files an undo step and stores the song; false when storing failed (reported).
    bool persist();
    // The same for a caller that reports the failure itself: throws what storing threw.
    void store();
    // After a change of cues: the timeline length and sections follow the cues, then the audio, then persist;
    // whether it stored.
    bool save();
    void undo();
    void redo();
    // The snapshot becomes the working copy, the lanes' folds and heights kept; the caller stores it.
    void applyEdit(const std::optional<SongEdit>& edit);

    // A drag in progress: the working copy follows without saving until `finishMove`.
    void moveCue(const Cue& cue, Ms ms, const std::string& laneId);
    void resizeCue(const Cue& cue, Ms start, Ms length);
    void finishMove();
    // A lane's fold and row height are stored but file no undo step.
    void laneHeight(const TimelineLane& lane, double height);
    void toggleCollapse(const TimelineLane& lane);

    // Opens the cue dialog for the cue or time and files the cue it gives back.
    void edit(const CueEdit& request);
    // A new lyric or chord, after the one shown at the playhead.
    void addTextCue(EventKind kind);
    void addMarker();
    void cutSection(Ms ms);
    void reorderLane(std::string_view dragged, std::string_view target);
    void addLane(std::string_view family = "backing");
    TimelineLane nextSublane(std::string_view family) const;
    // The audio sublane `wanted` when it exists, else the first audio sublane, else a new one added.
    std::string audioLaneFor(std::string_view wanted);
    // Sends the mix; stored when the knob is released.
    void laneVolume(const TimelineLane& lane, double volume);
    void renameLane(const TimelineLane& lane);

    // At most one cue or one lane is selected.
    void selectCue(const Cue& cue);
    void selectLane(const TimelineLane& lane);
    void clearSelection();
    std::optional<Cue> selected() const;
    // Deletes the selected cue or sublane; whether it deleted.
    bool deleteSelection();
    void deleteCue(const Cue& cue);
    void deleteLane(const TimelineLane& lane);

private:
    void rebuild();
    void changeLane(std::string_view laneId, const LaneChanges& changes);
    CueEditorRequest editorFor(const CueEdit& request) const;
    void fileEdited(const std::optional<Cue>& given, Cue returned);
    // Runs the answer of a dialog only while the document exists.
    template <class Answer>
    std::function<void(Answer)> whileAlive(std::function<void(PageDocument&, Answer)> then);

    PageFields& m_fields;
    Transport& m_transport;
    LibraryStore* m_library;
    PageDialogs& m_dialogs;
    Song m_song;
    PageDocumentHooks m_hooks;
    EditHistory m_history;
    std::shared_ptr<PageDocument*> m_self = std::make_shared<PageDocument*>(this);
};

} // namespace vensara
