#pragma once

#include "edit_history.h"
#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"
#include "transport.h"

#include <functional>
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

// The page's working copy of the open song: every change of it, its undo history and its saving. A change
// is named (`pendingLabel`), made with new lists (the history holds the old ones as they are), and then
// followed up by `save` or `persist`. UI thread only.
class PageDocument {
public:
    // `song` is the song the page was opened with (its id, collection and name are stored with every save);
    // the library, lent, may be null, and then nothing is stored.
    PageDocument(PageFields& fields, Transport& transport, LibraryStore* library, Song song,
                 PageDocumentHooks hooks);

    const EditHistory& history() const { return m_history; }

    // The working copy as a snapshot, sharing its lists.
    SongEdit documentNow() const;
    // Files the working copy under the pending label (once the song is loaded) and clears the label.
    void recordEdit();
    // Files an undo step and stores the song; false when storing failed (reported).
    bool persist();
    // After a change of cues: the timeline length and sections follow the cues, then the audio, then persist.
    void save();
    void undo();
    void redo();
    void applyEdit(const std::optional<SongEdit>& edit);

    // A drag in progress: the working copy follows without saving until `finishMove`.
    void moveCue(const Cue& cue, Ms ms, const std::string& laneId);
    void resizeCue(const Cue& cue, Ms start, Ms length);
    void finishMove();
    // A lane's fold and row height are stored but file no undo step.
    void laneHeight(const TimelineLane& lane, double height);
    void toggleCollapse(const TimelineLane& lane);

    void addMarker();
    void cutSection(Ms ms);
    void reorderLane(std::string_view dragged, std::string_view target);
    void addLane(std::string_view family = "backing");
    TimelineLane nextSublane(std::string_view family) const;
    // Sends the mix; stored when the knob is released.
    void laneVolume(const TimelineLane& lane, double volume);

    std::optional<Cue> selected() const;
    // Deletes the selected cue or sublane; whether it deleted.
    bool deleteSelection();
    void deleteCue(const Cue& cue);
    void deleteLane(const TimelineLane& lane);

private:
    void message(const std::string& text);
    void rebuild();
    void changeLane(std::string_view laneId, const LaneChanges& changes);

    PageFields& m_fields;
    Transport& m_transport;
    LibraryStore* m_library;
    Song m_song;
    PageDocumentHooks m_hooks;
    EditHistory m_history;
};

} // namespace vensara
