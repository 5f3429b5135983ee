/*
 * Checks the undo history of song edits: which changes count as a step, how far back the steps go,
 * and which state and label come back from undo() and redo(). The helpers build small states that
 * are equal unless a test changes something, and record() tells by its result whether it saw a
 * difference. The tests at the bound of 200 steps number their states, so a lost or repeated step
 * shows in the sequence that comes back.
 */
#include "edit_history.h"

#include "errors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <numeric>

namespace vensara {
namespace {

Cue marker(std::string id, Ms time) {
    CueData data;
    data.id = std::move(id);
    data.name = "Marker";
    data.kind = EventKind::note;
    data.timeMs = time;
    return Cue(std::move(data));
}

// Each call builds new objects with the same content, so a test can record a state equal to an
// earlier one. The label may vary, since it does not count as a difference.
SongEdit state(std::string label = "edit") {
    SongEdit edit;
    edit.label = std::move(label);
    edit.cues = CueList{marker("a", 0), marker("b", 1000)};
    edit.lanes = defaultLanes();
    return edit;
}

SongEdit withLane(SongEdit edit, std::size_t index, const LaneChanges& changes) {
    edit.lanes = edit.lanes.set(index, edit.lanes[index].copyWith(changes));
    return edit;
}

// The chosen duration makes the steps differ and doubles as their number when they come back from
// undo() or redo().
SongEdit withChosen(Ms chosen) {
    SongEdit edit = state("step " + std::to_string(chosen));
    edit.chosenDuration = chosen;
    return edit;
}

TEST(EditHistory, EqualStateAfterResetAddsNoStep) {
    EditHistory history;
    history.reset(state());
    EXPECT_FALSE(history.record(state("again")));
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.undoLabel(), std::nullopt);
    EXPECT_EQ(history.undo(), std::nullopt);
}

TEST(EditHistory, FoldingAndRowHeightAreNoEditButVolumeIs) {
    EditHistory history;
    history.reset(state());
    EXPECT_FALSE(history.record(withLane(state(), 2, {.collapsed = true})));
    EXPECT_FALSE(history.record(withLane(state(), 2, {.height = 120.0})));
    EXPECT_TRUE(history.record(withLane(state("the volume"), 2, {.volume = 0.5})));
    EXPECT_EQ(history.undoLabel(), "the volume");
}

TEST(EditHistory, ComparesTheEncodedStateNotTheObjects) {
    EditHistory history;
    history.reset(state());
    // Cues decoded afresh are other objects with the same encoding.
    SongEdit decoded = state();
    std::vector<Cue> cues;
    for (const Cue& cue : decoded.cues) {
        cues.push_back(Cue::fromJson(cue.toJson()));
    }
    decoded.cues = CueList(std::move(cues));
    EXPECT_FALSE(history.record(decoded));

    // Each entry changes one thing in a fresh state(), so a property that the comparison leaves
    // out is reported by name. A new entry needs a value that differs from the one in state(), or
    // it fails although the property is compared.
    const struct {
        const char* what;
        std::function<void(SongEdit&)> change;
    } changes[] = {
        {"a cue moved", [](SongEdit& e) { e.cues = e.cues.set(1, marker("b", 1001)); }},
        {"a cue added", [](SongEdit& e) { e.cues = e.cues.pushBack(marker("c", 5)); }},
        {"the lanes reordered",
         [](SongEdit& e) {
             std::vector<TimelineLane> lanes = e.lanes.toVector();
             std::swap(lanes[1], lanes[2]);
             e.lanes = LaneList(std::move(lanes));
         }},
        {"the tempo", [](SongEdit& e) { e.bpm = 121; }},
        {"the metre", [](SongEdit& e) { e.beatUnit = 8; }},
        {"the click", [](SongEdit& e) { e.metronome = true; }},
        {"the click volume", [](SongEdit& e) { e.metronomeVolume = 0.61; }},
        {"a chosen length", [](SongEdit& e) { e.chosenDuration = 60000; }},
    };
    for (const auto& change : changes) {
        SongEdit changed = state();
        change.change(changed);
        EXPECT_FALSE(sameEditableState(state(), changed)) << change.what;
    }
}

// The byte 0xff never occurs in UTF-8, and 0xc3 lacks the second byte that it announces. record()
// has to encode the state to compare it, so it meets the bad text and must report it as
// FormatError, not as an exception of the JSON library.
TEST(EditHistory, TextThatIsNotUtf8IsOurFormatError) {
    SongEdit cueName = state();
    cueName.cues = cueName.cues.set(1, Cue([] {
                                        CueData data = marker("b", 1000).data();
                                        data.name = "Marker \xff";
                                        return data;
                                    }()));
    for (const SongEdit& broken : {cueName, withLane(state(), 2, {.name = "Keys \xc3"})}) {
        EditHistory history;
        history.reset(state());
        EXPECT_THROW(history.record(broken), FormatError);
    }
}

TEST(EditHistory, KeepsTwoHundredStepsBack) {
    // There is no reset(), so the first record is the starting state: 201 records make 200 steps,
    // and 202 make 201, one over the bound.
    for (const int records : {201, 202}) {
        EditHistory history;
        for (int i = 1; i <= records; ++i) {
            history.record(withChosen(i));
        }
        int undone = 0;
        std::optional<SongEdit> last;
        while (auto edit = history.undo()) {
            last = edit;
            ++undone;
        }
        EXPECT_EQ(undone, 200);
        // After 201 records the first state is still there; after 202 the oldest step was dropped.
        EXPECT_EQ(last->chosenDuration, records == 201 ? 1 : 2);
    }
}

TEST(EditHistory, UndoAndRedoWalkTheStatesWithTheirLabels) {
    EditHistory history;
    history.reset(state());
    SongEdit cut = state("the cut");
    cut.cues = cut.cues.erase(0);
    EXPECT_TRUE(history.record(cut));
    EXPECT_EQ(history.undoLabel(), "the cut");
    EXPECT_EQ(history.redoLabel(), std::nullopt);

    // The label belongs to the step and not to the state given back: undoing the cut returns both
    // cues and moves its label to the redo side.
    const std::optional<SongEdit> undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->cues.size(), 2u);
    EXPECT_EQ(history.redoLabel(), "the cut");
    EXPECT_FALSE(history.canUndo());

    // An equal state keeps the redo stack; a new one clears it.
    EXPECT_FALSE(history.record(state("same")));
    EXPECT_TRUE(history.canRedo());
    const std::optional<SongEdit> redone = history.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->label, "the cut");
    EXPECT_EQ(redone->cues.size(), 1u);
    EXPECT_EQ(history.redo(), std::nullopt);

    history.undo();
    EXPECT_TRUE(history.record(withChosen(5)));
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoLabel(), "step 5");
}

// Undo and redo together never hold more than the bound, so redo can only bring the undo stack back to it;
// there it must bring back each step in turn and drop none.
TEST(EditHistory, RedoAtTheBoundKeepsEveryStep) {
    EditHistory history;
    for (int i = 1; i <= 201; ++i) {
        history.record(withChosen(i));
    }
    // Calls undo or redo through a member pointer until it returns nothing, and collects the
    // chosen durations in the order they come back.
    const auto walk = [&](auto step) {
        std::vector<Ms> states;
        while (const std::optional<SongEdit> edit = (history.*step)()) {
            states.push_back(*edit->chosenDuration);
        }
        return states;
    };
    std::vector<Ms> back(200);
    std::iota(back.rbegin(), back.rend(), 1); // 200 down to 1
    std::vector<Ms> forth(200);
    std::iota(forth.begin(), forth.end(), 2); // 2 up to 201
    EXPECT_EQ(walk(&EditHistory::undo), back);
    EXPECT_EQ(walk(&EditHistory::redo), forth);
    // The second walk back shows that redo() refilled the undo stack in full.
    EXPECT_EQ(walk(&EditHistory::undo), back);
}

} // namespace
} // namespace vensara
