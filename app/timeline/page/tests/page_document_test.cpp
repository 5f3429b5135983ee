/*
 * Runs the edits of a song's page and checks that the working copy, the undo history and the
 * library file agree afterwards. A command changes the shared page fields, files a named undo step
 * if the change is one to undo, and stores the song; the transport reads the same fields and asks
 * the document to persist when it pauses. Dialogs are faked: opening one records the request, and
 * the test supplies the answer later, even after the page is gone. Gestures such as a drag or a
 * volume change need a closing call before they are filed.
 */
#include "page_document.h"

#include "fake_dialogs.h"
#include "fake_engine.h"
#include "library_fixture.h"
#include "library_store.h"
#include "manual_clock.h"
#include "sections.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::clipCue;
using test_support::cueOf;
using test_support::FakeDialogs;

// A page's document over a song in a real library file, with the page's transport on a fake engine.
class PageDocumentTest : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        // The fields and dialogs are made anew because one test calls TearDown and SetUp itself
        // for each case. The prepares counter is not reset, so that test compares it with its
        // earlier value.
        fields = PageFields{};
        dialogs = FakeDialogs{};
        store.emplace(LibraryStore::openFile(database()));
        const Song song = store->createSong(store->createSetlist("Set"), "Song");
        songId = song.id;
        // The last part is too short to cut.
        fields.cues = CueList{wholeSong(59850, "part-1"), wholeSong(150, "part-2").at(59850),
                              clipCue(EventKind::backing, "clip", 1000, "backing-1")};
        // The parts fill 0 to 59850 and 59850 to 60000, which makes the song 60000 ms long. The
        // clip runs from 1000 to 3000 on backing-1.
        fields.loaded = true;
        // The transport's hook names a document that does not exist yet. It looks the pointer up
        // when called, so nothing may make the transport persist before the document is made
        // below.
        transport = std::make_unique<Transport>(
            fields, TransportHooks{{}, [this] { document->persist(); }, {}}, engine, nullptr, clock);
        document = std::make_unique<PageDocument>(fields, *transport, &*store, dialogs, song,
                                                  PageDocumentHooks{{}, [this] { ++prepares; }});
        // The page files its first snapshot as the song opens.
        document->persist();
    }

    // Taken down in reverse order of use: the document refers to the transport and the store, and
    // the store's file lies in the folder removed last.
    void TearDown() override {
        document.reset();
        transport.reset();
        engine.releaseAll();
        store.reset();
        LibraryFolder::TearDown();
    }

    // Reads the song back from the library, so a comparison with the fields shows what was really
    // saved.
    Song stored() { return store->song(songId); }
    std::string status() const { return fields.console.statusText(); }
    std::optional<std::string> undoName() const { return document->history().undoLabel(); }
    // Throws for an unknown id, which also lets a test check that a lane is there again.
    const TimelineLane& lane(const std::string& id) const {
        for (const TimelineLane& l : fields.lanes) {
            if (l.id == id) {
                return l;
            }
        }
        throw std::out_of_range(id);
    }
    std::vector<std::string> laneIds() const {
        std::vector<std::string> ids;
        for (const TimelineLane& l : fields.lanes) {
            ids.push_back(l.id);
        }
        return ids;
    }
    // The ids of the cues in list order; ids made at run time read "marker" and "new".
    static std::vector<std::string> cueIds(const CueList& cues) {
        static const std::set<std::string> known = {"part-1", "part-2", "clip", "other", "line", "next"};
        std::vector<std::string> ids;
        for (const Cue& cue : cues) {
            // The kind is tested before the id, so a note cue reads "marker" whatever its id is.
            ids.push_back(cue.kind() == EventKind::note ? "marker"
                          : known.contains(cue.id())    ? cue.id()
                                                        : "new");
        }
        return ids;
    }
    // One line of text for each lane, so a mismatch prints readably. A lane without a height reads
    // as 0, the same as a height of 0.
    static std::vector<std::string> laneForms(const LaneList& lanes) {
        std::vector<std::string> forms;
        for (const TimelineLane& l : lanes) {
            forms.push_back(l.id + " " + l.name + " " + std::to_string(l.collapsed) + " " +
                            std::to_string(l.volume) + " " + std::to_string(l.height.value_or(0)));
        }
        return forms;
    }
    static std::vector<std::string> sorted(std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Cues are compared by their mapped ids without regard to order. Their times and spans are not
    // covered here, so tests that depend on those check them directly.
    void expectStoredIsWorkingCopy() {
        const Song song = stored();
        EXPECT_EQ(sorted(cueIds(song.cues)), sorted(cueIds(fields.cues)));
        EXPECT_EQ(laneForms(song.lanes), laneForms(fields.lanes));
        EXPECT_EQ(song.position, fields.positionMs);
        EXPECT_EQ(song.duration, fields.lengthMs);
    }

    std::optional<LibraryStore> store;
    std::string songId;
    std::shared_ptr<test_support::ManualClock> clock = std::make_shared<test_support::ManualClock>();
    test_support::FakeEngine engine{*clock};
    PageFields fields;
    FakeDialogs dialogs;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<PageDocument> document;
    // Counts the calls of the document's hook for readying the audio.
    int prepares = 0;
};

// One command run on a fresh song, with the state expected afterwards.
struct CommandCase {
    std::string name;
    std::function<void(PageDocument&, PageFields&)> command;
    std::vector<std::string> cues; // the working copy's cue ids afterwards ("marker" for a marker)
    std::optional<std::vector<std::string>> lanes; // the lane ids afterwards, when they changed
    std::optional<std::string> undoName;           // none: no undo step filed
    bool prepared;                                 // the cues changed: the audio was readied
    std::string status;
};

TEST_F(PageDocumentTest, EachCommandChangesNamesFollowsUpAndStores) {
    // The status before any command. A command that succeeds quietly leaves this text in place.
    const std::string ready = fields.console.statusText();
    const std::vector<std::string> lanes0 = laneIds();
    auto withLane = [&](std::vector<std::string> extra) {
        std::vector<std::string> ids = lanes0;
        ids.insert(ids.end(), extra.begin(), extra.end());
        return ids;
    };
    // The cut at 30000 falls well inside part-1, whose second half gets a new id and sits right
    // behind it. The one at 59900 is only 50 ms into part-2, which is 150 ms long, so it is
    // refused with a message and files nothing. A lane order that is not allowed is refused
    // without a message.
    const std::vector<CommandCase> cases = {
        {"marker",
         [](PageDocument& d, PageFields& f) {
             f.positionMs = 2500;
             d.addMarker();
         },
         {"part-1", "part-2", "clip", "marker"},
         std::nullopt,
         "the new marker",
         true,
         ready},
        {"cut",
         [](PageDocument& d, PageFields&) { d.cutSection(30000); },
         {"part-1", "new", "part-2", "clip"},
         std::nullopt,
         "the cut",
         true,
         ready},
        {"cut at the edge",
         [](PageDocument& d, PageFields&) { d.cutSection(59900); },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         std::nullopt,
         false,
         "Too close to the edge of the part to cut it there."},
        {"move",
         [](PageDocument& d, PageFields& f) {
             // A drag is a run of move or resize calls closed by finishMove, so the step is looked
             // for only after that. Index 2 is the clip.
             d.moveCue(f.cues[2], 5000, "backing-1");
             d.finishMove();
         },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         "the move",
         true,
         ready},
        {"lane order",
         [](PageDocument& d, PageFields&) { d.reorderLane("lyrics", "chords"); },
         {"part-1", "part-2", "clip"},
         std::vector<std::string>{"events", "sections", "lyrics", "chords", "audio", "audio-1", "backing",
                                  "backing-1"},
         "the lane order",
         false,
         ready},
        {"lane order not allowed",
         [](PageDocument& d, PageFields&) { d.reorderLane("sections", "events"); },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         std::nullopt,
         false,
         ready},
        {"new lane",
         [](PageDocument& d, PageFields&) { d.addLane("audio"); },
         {"part-1", "part-2", "clip"},
         withLane({"audio-new"}),
         "the new lane",
         false,
         ready},
        {"volume",
         [](PageDocument& d, PageFields& f) {
             // Index 7 is backing-1. Setting the volume changes the lane at once; the persist that
             // follows files the step and stores it.
             d.laneVolume(f.lanes[7], 0.5);
             d.persist();
         },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         "the volume change",
         false,
         ready},
        {"delete cue",
         [](PageDocument& d, PageFields& f) {
             f.selectedCueId = "clip";
             EXPECT_TRUE(d.deleteSelection());
         },
         {"part-1", "part-2"},
         std::nullopt,
         "deleting clip",
         true,
         ready},
        {"delete a lane family",
         [](PageDocument& d, PageFields& f) {
             // The row of a whole family is not something to delete: the call returns false and
             // says nothing.
             f.selectedLaneId = "backing";
             EXPECT_FALSE(d.deleteSelection());
         },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         std::nullopt,
         false,
         ready},
        {"delete the last backing sublane",
         [](PageDocument& d, PageFields& f) {
             // Here the call returns true although nothing is deleted: the request was handled,
             // and the answer is the message in the status line.
             f.selectedLaneId = "backing-1";
             EXPECT_TRUE(d.deleteSelection());
         },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         std::nullopt,
         false,
         "The last backing sublane cannot be deleted."},
        {"collapse",
         [](PageDocument& d, PageFields& f) { d.toggleCollapse(f.lanes[0]); },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         std::nullopt,
         false,
         ready},
        {"height",
         [](PageDocument& d, PageFields& f) {
             // Height and folding are stored with the song but file no undo step. The height needs
             // a persist after it, while the folding case above does without one.
             d.laneHeight(f.lanes[0], 90);
             d.persist();
         },
         {"part-1", "part-2", "clip"},
         std::nullopt,
         std::nullopt,
         false,
         ready},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the whole fixture by hand, so each case starts from the same three cues and an
        // empty undo history. The framework still runs its own TearDown at the end.
        TearDown();
        SetUp();
        const int preparesBefore = prepares;
        c.command(*document, fields);
        EXPECT_EQ(cueIds(fields.cues), c.cues);
        std::vector<std::string> lanes = laneIds();
        // A lane added at run time has an id that cannot be written into the table, so it is given
        // a fixed name. The size check keeps the original lanes out of this.
        if (lanes.size() > lanes0.size() && lanes.back().starts_with("audio-")) {
            lanes.back() = "audio-new";
        }
        EXPECT_EQ(lanes, c.lanes.value_or(lanes0));
        EXPECT_EQ(undoName(), c.undoName);
        EXPECT_EQ(prepares > preparesBefore, c.prepared);
        EXPECT_EQ(status(), c.status);
        // No label may be left waiting, whether the command filed a step or not.
        EXPECT_FALSE(fields.pendingLabel);
        expectStoredIsWorkingCopy();
    }
}

TEST_F(PageDocumentTest, NewThingsLandWhereTheyShould) {
    fields.positionMs = 2500;
    document->addMarker();
    // A new marker is appended at the end of the list and is selected. It carries a backing lane's
    // id although it is no backing track.
    const Cue marker = fields.cues.back();
    EXPECT_EQ(marker.name(), "Marker");
    EXPECT_EQ(marker.timeMs(), 2500);
    EXPECT_EQ(marker.laneId(), "backing-1");
    EXPECT_EQ(fields.selectedCueId, marker.id());

    document->addLane("backing");
    document->addLane("backing");
    // The song starts with one backing sublane, so the second one added is the third by name.
    const TimelineLane added = fields.lanes.back();
    EXPECT_EQ(added.name, "Backing Tracks 3");
    EXPECT_TRUE(added.id.starts_with("backing-"));
    EXPECT_DOUBLE_EQ(added.volume, 1.0);

    // The lane passed in is a copy, and the change still reaches the one in the fields. The engine
    // gets the new mix straight away, without a persist.
    document->laneVolume(added, 0.25);
    EXPECT_EQ(fields.lanes.back().volume, 0.25);
    EXPECT_NE(engine.linesOf("mix").back().find(" " + added.id + "=0.25 "), std::string::npos);
}

TEST_F(PageDocumentTest, DeletingASublaneTakesItsOwnCuesButNotTheMarkersAndUndoBringsThemBack) {
    document->addLane("backing");
    const TimelineLane second = fields.lanes.back();
    // This cue is put into the fields directly, past the commands, so the save makes it part of
    // the stored song before the deletion is tested.
    fields.cues = fields.cues.pushBack(clipCue(EventKind::backing, "other", 3000, second.id));
    document->save();
    document->addMarker();

    document->deleteLane(lane("backing-1"));
    // Only the clip goes with its lane: "other" sits on the second sublane, and the marker is a
    // note cue, which deleting a lane leaves in place.
    EXPECT_EQ(cueIds(fields.cues), (std::vector<std::string>{"part-1", "part-2", "other", "marker"}));
    EXPECT_EQ(undoName(), "deleting Backing Tracks 1");
    expectStoredIsWorkingCopy();

    document->undo();
    EXPECT_EQ(status(), "Undid deleting Backing Tracks 1.");
    EXPECT_EQ(cueIds(fields.cues), (std::vector<std::string>{"part-1", "part-2", "clip", "other", "marker"}));
    EXPECT_NO_THROW(lane("backing-1"));
    expectStoredIsWorkingCopy();
}

TEST_F(PageDocumentTest, UndoAndRedoWalkAMixedSequenceBothWays) {
    // Holds one state more than there are changes: states[i] is the document before change i and
    // states[i + 1] the one after it.
    std::vector<SongEdit> states{document->documentNow()};
    // By the time of the last change the marker and the cut have made the list part-1, the new
    // part, part-2, clip, marker, so index 3 is the clip, as the name "deleting clip" confirms.
    const std::vector<std::function<void()>> changes = {
        [&] { document->addMarker(); },
        [&] { document->addLane("audio"); },
        [&] { document->cutSection(20000); },
        [&] { document->reorderLane("lyrics", "chords"); },
        [&] { document->deleteCue(fields.cues[3]); },
    };
    for (const auto& change : changes) {
        change();
        states.push_back(document->documentNow());
    }
    const std::vector<std::string> names = {"the new marker", "the new lane", "the cut", "the lane order",
                                            "deleting clip"};
    // The user folds a lane and drags its height in the middle of it all: undo keeps both.
    document->toggleCollapse(lane("events"));
    document->laneHeight(lane("audio-1"), 120);
    document->persist();

    // Walks back from the last change. The index is unsigned, so it is tested before it is
    // lowered, and the loop ends after 0 without wrapping round.
    for (std::size_t i = names.size(); i-- > 0;) {
        document->undo();
        EXPECT_EQ(status(), "Undid " + names[i] + ".");
        // The states were taken before the folding and the height change and still compare equal,
        // so the comparison leaves such view settings out. They are checked by themselves below.
        EXPECT_TRUE(sameEditableState(document->documentNow(), states[i])) << names[i];
        EXPECT_TRUE(lane("events").collapsed);
        EXPECT_EQ(lane("audio-1").height, 120);
        expectStoredIsWorkingCopy();
    }
    const std::string last = status();
    // With nothing left to undo the call reports nothing, and the status of the last real undo
    // stays.
    document->undo();
    EXPECT_EQ(status(), last);

    for (std::size_t i = 0; i < names.size(); ++i) {
        document->redo();
        EXPECT_EQ(status(), "Redid " + names[i] + ".");
        EXPECT_TRUE(sameEditableState(document->documentNow(), states[i + 1])) << names[i];
        EXPECT_TRUE(lane("events").collapsed);
    }
    EXPECT_FALSE(document->history().canRedo());
}

TEST_F(PageDocumentTest, AnUndoOrRedoThatCouldNotBeStoredShowsTheFailure) {
    document->addMarker();
    // Removing the song beneath the page makes each later save fail, while the working copy can
    // still be undone and redone.
    store->deleteSong(songId);
    const std::string failure = "Could not save this song: Bad state: This song no longer exists.";
    document->undo();
    EXPECT_EQ(status(), failure);
    // The newest line comes first, so index 1 is the report before the failure: the undo is
    // announced and only then saved, which leaves the failure in the status line.
    EXPECT_EQ(fields.console.lines()[1].text, "[00:00.000] Undid the new marker.");
    document->redo();
    EXPECT_EQ(status(), failure);
}

TEST_F(PageDocumentTest, AResizeFollowsTheCuesFamilyAndIsFiledAsTheMove) {
    // Appended last and not reordered by the save, so the line is at index 3 below.
    fields.cues = fields.cues.pushBack(cueOf(EventKind::lyric, "line", 3000).withSpan(2000));
    document->save();
    // A part's end moves the next part's start; a clip is trimmed with its audio staying put; a line is
    // moved and given the new length.
    document->resizeCue(fields.cues[0], 0, 50000);
    document->resizeCue(fields.cues[2], 1500, 1000);
    document->resizeCue(fields.cues[3], 3500, 500);
    document->finishMove();
    // part-2 ended at 60000 and still does: from 50000 that leaves a span of 10000. The clip's
    // start went from 1000 to 1500, so its offset into the audio grows by the same 500.
    EXPECT_EQ(fields.cues[1].timeMs(), 50000);
    EXPECT_EQ(fields.cues[1].spanMs(), 10000);
    EXPECT_EQ(fields.cues[2].timeMs(), 1500);
    EXPECT_EQ(fields.cues[2].offsetMs(), 500);
    EXPECT_EQ(fields.cues[2].spanMs(), 1000);
    EXPECT_EQ(fields.cues[3].timeMs(), 3500);
    EXPECT_EQ(fields.cues[3].spanMs(), 500);
    EXPECT_EQ(undoName(), "the move");
    expectStoredIsWorkingCopy();
}

TEST_F(PageDocumentTest, APauseStoresThePlayheadWithoutAnUndoStep) {
    transport->seek(5000);
    // Pausing reaches the document through the transport's hook set in SetUp. A song that differs
    // from the last snapshot in its playhead alone is stored but files no step.
    transport->pause();
    EXPECT_EQ(stored().position, 5000);
    EXPECT_FALSE(document->history().canUndo());
}

TEST_F(PageDocumentTest, UndoPutsThePlayheadWithinTheRestoredLength) {
    document->moveCue(fields.cues[2], 100000, "backing-1");
    document->finishMove();
    // The clip lasts 2000 ms, so moved to 100000 it stretches the song to 102000.
    EXPECT_EQ(fields.lengthMs, 102000);
    transport->seek(101000);

    document->undo();
    EXPECT_EQ(fields.lengthMs, 60000);
    // The playhead at 101000 would lie beyond the restored 60000, so it is pulled back to the end
    // and stored there.
    EXPECT_EQ(fields.positionMs, 60000);
    EXPECT_EQ(stored().position, 60000);
}

TEST_F(PageDocumentTest, AFailedSaveIsReportedAndKeepsTheWorkingCopy) {
    const Song before = stored();
    const Cue clip = fields.cues[2];
    // A cue beyond the longest timeline is one the store refuses.
    document->moveCue(clip, kMaxTimelineMs + 1000, "backing-1");
    document->finishMove();
    EXPECT_EQ(status(), "Could not save this song: " + textFormOf(FormatError("Invalid song timeline.")));
    // The refused move stays on the page, while the library keeps the cues it had before.
    EXPECT_EQ(fields.cues[2].timeMs(), kMaxTimelineMs + 1000);
    EXPECT_EQ(stored().cues.toVector(), before.cues.toVector());

    // The next change tries again.
    document->undo();
    expectStoredIsWorkingCopy();
}

// A request to edit, with the dialog and the values it should open with. The text kind counts only
// for the text dialog; other cases carry a lyric as filler.
struct EditorCase {
    std::string name;
    CueEdit request;
    CueEditorChoice editor;
    EventKind textKind;
    Ms timeMs;
};

TEST_F(PageDocumentTest, EditOpensTheDialogOfTheCuesFamily) {
    // The playhead and the cues differ in time on purpose: a request without a time opens at the
    // playhead's 4000, even when it edits a cue that stands at 2000.
    fields.positionMs = 4000;
    const auto cue = [](EventKind kind) { return cueOf(kind, "cue", 2000); };
    using enum CueEditorChoice;
    // The cases also fix which hint wins. A text flag beats the cue's own kind, the cue's kind
    // beats the audio flag, and without a cue the audio flag beats the MIDI one. A request with
    // only a time opens the note dialog.
    const std::vector<EditorCase> cases = {
        {"a lyric", {.cue = cue(EventKind::lyric)}, text, EventKind::lyric, 4000},
        {"a chord", {.cue = cue(EventKind::chord)}, text, EventKind::chord, 4000},
        {"a new lyric", {.time = 7000, .lyric = true}, text, EventKind::lyric, 7000},
        {"a new chord", {.chord = true}, text, EventKind::chord, 4000},
        {"the text flag over another cue",
         {.cue = cue(EventKind::note), .chord = true},
         text,
         EventKind::chord,
         4000},
        {"a section", {.cue = cue(EventKind::section), .audio = true}, section, EventKind::lyric, 4000},
        {"a backing track", {.cue = cue(EventKind::backing), .audio = true}, backing, EventKind::lyric, 4000},
        {"an audio cue", {.cue = cue(EventKind::audio)}, audio, EventKind::lyric, 4000},
        {"a new audio cue", {.audio = true, .midiEvent = true}, audio, EventKind::lyric, 4000},
        {"a MIDI cue", {.cue = cue(EventKind::controlChange)}, midiEvent, EventKind::lyric, 4000},
        {"a tempo change", {.cue = cue(EventKind::tempo)}, midiEvent, EventKind::lyric, 4000},
        {"a count-in", {.cue = cue(EventKind::countIn)}, midiEvent, EventKind::lyric, 4000},
        {"a click switch", {.cue = cue(EventKind::metronome)}, midiEvent, EventKind::lyric, 4000},
        {"a new event", {.time = 1500, .midiEvent = true}, midiEvent, EventKind::lyric, 1500},
        {"a marker", {.cue = cue(EventKind::note)}, note, EventKind::lyric, 4000},
        {"a bare time", {.time = 9000}, note, EventKind::lyric, 9000},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        document->edit(c.request);
        ASSERT_FALSE(dialogs.editors.empty());
        const CueEditorRequest& opened = dialogs.editors.back();
        EXPECT_EQ(opened.editor, c.editor);
        EXPECT_EQ(opened.cue.has_value(), c.request.cue.has_value());
        if (c.editor == text) {
            EXPECT_EQ(opened.textKind, c.textKind);
        }
        EXPECT_EQ(opened.timeMs, c.timeMs);
        EXPECT_EQ(opened.lengthMs, 60000);
        // Only the backing dialog is handed the lanes.
        EXPECT_EQ(opened.lanes.size(), c.editor == backing ? fields.lanes.size() : 0);
    }

    // Nothing opens while a take runs, starts or stops.
    dialogs.editors.clear();
    // Either flag is enough to block the dialogs, so they are raised one at a time.
    for (bool* busy : {&fields.recording, &fields.recordBusy}) {
        *busy = true;
        document->edit({.audio = true});
        *busy = false;
    }
    EXPECT_TRUE(dialogs.editors.empty());
}

TEST_F(PageDocumentTest, TheCueADialogGivesBackIsFiledSelectedAndSaved) {
    fields.cues = fields.cues.pushBack(cueOf(EventKind::lyric, "line", 3000).withSpan(2000));
    document->save();
    fields.positionMs = 4000;

    // A new lyric follows the one shown at the playhead.
    document->addTextCue(EventKind::lyric);
    ASSERT_EQ(dialogs.editors.size(), 1u);
    // The line spans 3000 to 5000 and covers the playhead at 4000, so the new lyric is offered at
    // its end.
    EXPECT_EQ(dialogs.editors[0].timeMs, 5000);
    dialogs.cueAnswer(cueOf(EventKind::lyric, "next", 5000).withSpan(1000));
    // Filing the answer puts the list in time order, which moves part-2, at 59850, behind the cues
    // added later.
    EXPECT_EQ(cueIds(fields.cues), (std::vector<std::string>{"part-1", "clip", "line", "next", "part-2"}));
    EXPECT_EQ(fields.selectedCueId, "next");
    EXPECT_EQ(undoName(), "the new Lyric");
    expectStoredIsWorkingCopy();

    // Index 3 is "next". Its new time of 500 brings it between part-1 and the clip, and the step
    // is named as an edit and not as a new cue.
    document->edit({.cue = fields.cues[3]});
    dialogs.cueAnswer(cueOf(EventKind::lyric, "next", 500).withSpan(1000));
    EXPECT_EQ(cueIds(fields.cues), (std::vector<std::string>{"part-1", "next", "clip", "line", "part-2"}));
    EXPECT_EQ(undoName(), "the edit");

    // Dismissed: nothing.
    document->edit({.time = 100});
    // An empty answer files no step, so the name of the last edit still stands.
    dialogs.cueAnswer(std::nullopt);
    EXPECT_EQ(undoName(), "the edit");
    expectStoredIsWorkingCopy();

    document->renameLane(lane("backing-1"));
    EXPECT_EQ(dialogs.names, (std::vector<std::string>{"Rename sublane: Backing Tracks 1"}));
    dialogs.nameAnswer("Drums");
    EXPECT_EQ(lane("backing-1").name, "Drums");
    EXPECT_EQ(undoName(), "the rename");
    expectStoredIsWorkingCopy();
}

TEST_F(PageDocumentTest, ADialogThatAnswersAfterThePageWentAwayChangesNothing) {
    document->edit({.time = 100});
    document->renameLane(lane("backing-1"));
    const Song before = stored();
    // The fake dialogs outlive the page and still hold its callbacks. Answering them now must
    // neither touch the fields, which belong to the fixture, nor write to the library.
    document.reset();
    transport.reset();

    dialogs.cueAnswer(cueOf(EventKind::note, "late", 100));
    dialogs.nameAnswer("Late");
    EXPECT_EQ(fields.cues.size(), 3u);
    EXPECT_EQ(lane("backing-1").name, "Backing Tracks 1");
    EXPECT_EQ(laneForms(stored().lanes), laneForms(before.lanes));
    EXPECT_EQ(stored().cues.size(), before.cues.size());
}

TEST_F(PageDocumentTest, AnAudioCueGoesToAnAudioSublaneThatExists) {
    // The cue comes back carrying a backing lane's id, which is no place for an audio cue, so the
    // document has to choose the lane itself.
    const auto audioCue = [](std::string id) {
        CueData data = clipCue(EventKind::audio, std::move(id), 500, "backing-1").data();
        return Cue(std::move(data));
    };
    document->addLane("audio");
    const std::string second = fields.lanes.back().id;
    document->deleteLane(lane("audio-1"));

    document->edit({.audio = true});
    dialogs.cueAnswer(audioCue("take-1"));
    // At 500 the cue sorts behind part-1 and before the clip, so it is at index 1. With audio-1
    // deleted, the second sublane is the only one it can go to.
    EXPECT_EQ(fields.cues[1].laneId(), second);

    // Unlike the last backing sublane, the last audio sublane can be deleted, and the first take
    // goes with it. The next take therefore finds no audio sublane and gets a new one, numbered
    // from 1 again.
    document->deleteLane(lane(second));
    document->edit({.audio = true});
    dialogs.cueAnswer(audioCue("take-2"));
    const TimelineLane& added = fields.lanes.back();
    EXPECT_TRUE(added.id.starts_with("audio-"));
    EXPECT_EQ(added.name, "Audio Cues 1");
    EXPECT_EQ(fields.cues[1].laneId(), added.id);
    EXPECT_EQ(undoName(), "the new Audio cue");
    expectStoredIsWorkingCopy();
}

} // namespace
} // namespace vensara
