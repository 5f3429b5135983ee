#pragma once

#include "sequence.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vensara {

// A labelled snapshot of the editable state of the page's working copy. The lists are shared with the
// working copy of that moment, which never changes them in place, so a snapshot costs a few pointers.
struct SongEdit {
    std::string label = "edit"; // the edit that led to this state
    CueList cues;
    LaneList lanes;
    int bpm = 120;
    int beatsPerBar = 4;
    int beatUnit = 4;
    std::optional<Ms> chosenDuration;
    bool metronome = false;
    double metronomeVolume = 0.6;
};

// Whether the two states have the same signature: the compact JSON form of the cues, of the lanes (folding
// and row height left out) and of the tempo, metre, click and chosen length. The label takes no part.
bool sameEditableState(const SongEdit& a, const SongEdit& b);

// Undo and redo over snapshots, at most 200 steps back.
class EditHistory {
public:
    static constexpr std::size_t kLimit = 200;

    // Files the snapshot; true when an undo step was added (not for the first snapshot nor for one whose
    // state equals the current one).
    bool record(SongEdit edit);
    // The snapshot to restore, or none when there is nothing to undo (or redo).
    std::optional<SongEdit> undo();
    std::optional<SongEdit> redo();
    // Forgets both stacks and starts from the snapshot.
    void reset(SongEdit edit);

    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }
    // The edit that undo takes back, or that redo brings back.
    std::optional<std::string> undoLabel() const;
    std::optional<std::string> redoLabel() const;

private:
    std::deque<SongEdit> m_undoStack;  // oldest first
    std::vector<SongEdit> m_redoStack; // most recently undone last
    std::optional<SongEdit> m_current;
};

} // namespace vensara
