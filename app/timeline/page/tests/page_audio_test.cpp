/*
 * Drives PageAudio against a fake engine, a clock the tests move by hand and fake dialogs, while
 * the song and the copied audio files live in a real library file and folder. A test changes the
 * shared page fields or the engine's scripted answers, calls a page method, then reads the
 * engine's command log, the status text and the song as stored. The engine answers at once unless
 * a test holds it, so an asynchronous call whose task is dropped has already finished when the
 * next line runs. Held calls wait for releaseAll, which lets a test pause the page, or destroy it,
 * in the middle of a step. Some tests run TearDown and SetUp again in their body to start over
 * with a fresh page.
 */
#include "page_audio.h"

#include "fake_dialogs.h"
#include "fake_engine.h"
#include "library_fixture.h"
#include "library_store.h"
#include "manual_clock.h"
#include "page_document.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vensara {
namespace {

using test_support::clipCue;
using test_support::FakeDialogs;

// Works on a copy of the cue's data. durationMs is zeroed so that the duration the cue had before
// does not stay beside its new clip length.
Cue withClipLength(const Cue& cue, Ms lengthMs) {
    CueData data = cue.data();
    data.audioDurationMs = lengthMs;
    data.durationMs = 0;
    return Cue(std::move(data));
}

// The page's audio link over a fake engine, with its document on a song in a real library file and a real
// audio folder.
class PageAudioTest : public test::LibraryFolder {
protected:
    // Tests also call this halfway through, after TearDown, so members that outlive the page are
    // reset here: the fields, the dialogs, the engine's log and its list of failing commands.
    void SetUp() override {
        LibraryFolder::SetUp();
        audioStore = AudioStore(folder() / "support");
        fields = PageFields{};
        dialogs = FakeDialogs{};
        engine.clear();
        engine.failing.clear();
        library.emplace(LibraryStore::openFile(database()));
        const Song song = library->createSong(library->createSetlist("Set"), "Song");
        songId = song.id;
        // The tests' counts include these two cues: one backing clip at 0 ms and one audio clip at
        // 500 ms. One recorded take therefore makes two audio cues, and three imported files make
        // four backing cues.
        fields.cues = CueList{clipCue(EventKind::backing, "a", 0, "backing-1"),
                              clipCue(EventKind::audio, "b", 500, "audio-1")};
        fields.loaded = true;
        // The transport is built before the document it persists through. The hook looks up the
        // document member only when it runs, so it must not fire before the next statement has
        // filled it.
        transport = std::make_unique<Transport>(
            fields, TransportHooks{{}, [this] { document->persist(); }, {}}, engine, nullptr, clock);
        document =
            std::make_unique<PageDocument>(fields, *transport, &*library, dialogs, song, PageDocumentHooks{});
        audio = std::make_unique<PageAudio>(fields, *transport, *document, engine, audioStore, dialogs, clock,
                                            [] {});
        // Stores the two cues, so that storedCuesOf finds them before a test has changed anything.
        document->persist();
    }

    // The page goes first, so steps still waiting on the engine or the clock find it gone when
    // they are released and woken. They are run to their end here so that none is left waiting
    // into the next SetUp or past the fixture.
    void TearDown() override {
        goAway();
        engine.releaseAll();
        clock->wakeAll();
        library.reset();
        LibraryFolder::TearDown();
    }

    // The page goes away.
    void goAway() {
        // The reverse of the order of construction: the audio link was given the document and the
        // transport, and the document was given the transport. Running this twice does no harm,
        // since resetting an empty pointer does nothing; TearDown relies on that after tests that
        // sent the page away themselves.
        audio.reset();
        document.reset();
        transport.reset();
    }

    std::string status() const { return fields.console.statusText(); }
    // The command of each logged line without its arguments: "route audio |0|2" gives "route", and
    // a line without a space, such as "recordCancel", is kept whole.
    std::vector<std::string> firstWords() const {
        std::vector<std::string> words;
        for (const std::string& line : engine.lines()) {
            words.push_back(line.substr(0, line.find(' ')));
        }
        return words;
    }
    std::filesystem::path audioFolder() const { return folder() / "support" / "audio"; }
    std::size_t storedFiles() const {
        // With an error code, a folder that does not exist yet counts as no files instead of
        // throwing.
        std::error_code error;
        std::size_t files = 0;
        for (auto it = std::filesystem::directory_iterator(audioFolder(), error);
             !error && it != std::filesystem::directory_iterator(); ++it) {
            ++files;
        }
        return files;
    }
    // The content is only a stub, because the fake engine takes clip lengths from probeAnswers.
    // The temporary stream closes at the end of its statement, so the file is complete before it
    // is returned.
    std::filesystem::path pickedFile(const std::string& name) const {
        const std::filesystem::path file = folder() / name;
        std::ofstream(file, std::ios::binary) << "RIFF....WAVE";
        return file;
    }
    std::vector<Cue> cuesOf(EventKind kind) const {
        std::vector<Cue> found;
        for (const Cue& cue : fields.cues) {
            if (cue.kind() == kind) {
                found.push_back(cue);
            }
        }
        return found;
    }
    // Reads the song from the library again on each call, so it shows what was persisted, where
    // cuesOf shows what the page holds in memory.
    std::vector<Cue> storedCuesOf(EventKind kind) {
        std::vector<Cue> found;
        for (const Cue& cue : library->song(songId).cues) {
            if (cue.kind() == kind) {
                found.push_back(cue);
            }
        }
        return found;
    }

    std::optional<LibraryStore> library;
    std::string songId;
    AudioStore audioStore;
    // Declared before the engine, which is built on it: members are initialised in the order of
    // their declaration. The transport and the audio link share this same clock.
    std::shared_ptr<test_support::ManualClock> clock = std::make_shared<test_support::ManualClock>();
    test_support::FakeEngine engine{*clock};
    PageFields fields;
    FakeDialogs dialogs;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<PageDocument> document;
    std::unique_ptr<PageAudio> audio;
};

TEST_F(PageAudioTest, PreparesClipsMixClickRoutesAndPeaksInTurnAndAsksForPeaksOnce) {
    fields.sourceRoutes[AudioSource::backing] = AudioRoute{"desk", 2, 1};
    fields.sourceRoutes[AudioSource::click] = AudioRoute{"phones", 0, 2};
    audio->prepareAudio();
    EXPECT_EQ(firstWords(), (std::vector<std::string>{"prepare", "mix", "settings", "route", "route", "route",
                                                      "route", "route", "peaks", "peaks"}));
    // The sublanes have no route of their own here and are sent their family's: backing-1 gets
    // desk|2|1 like backing, and audio-1 the same default as audio. The click source is sent under
    // the name metronome.
    EXPECT_EQ(engine.linesOf("route"),
              (std::vector<std::string>{"route audio |0|2", "route audio-1 |0|2", "route backing desk|2|1",
                                        "route backing-1 desk|2|1", "route metronome phones|0|2"}));
    EXPECT_EQ(fields.waveforms.size(), 2u);

    engine.clear();
    audio->prepareAudio();
    EXPECT_TRUE(engine.linesOf("peaks").empty()) << "peaks already held are not asked for again";
    EXPECT_EQ(engine.linesOf("route").size(), 5u);
}

// The expected counts fit one peak for 20 ms of clip, held between 200 and 8000: 60000 ms gives
// 3000, 1000 ms would give 50 and is raised to 200, and 600000 ms would give 30000 and is cut to
// 8000.
TEST_F(PageAudioTest, PeakCountsFollowTheClipLengthWithinBounds) {
    const std::vector<std::pair<Ms, std::string>> cases = {
        {1000, "peaks clip-a 200"}, {60000, "peaks clip-a 3000"}, {600000, "peaks clip-a 8000"}};
    for (const auto& [lengthMs, line] : cases) {
        // The clip id is the same in each case, and peaks already held are not asked for again, so
        // they must be dropped first.
        fields.waveforms.clear();
        fields.cues = CueList{withClipLength(clipCue(EventKind::backing, "a", 0, "backing-1"), lengthMs)};
        engine.clear();
        audio->readWaveforms();
        EXPECT_EQ(engine.linesOf("peaks"), std::vector<std::string>{line}) << lengthMs;
    }
}

TEST_F(PageAudioTest, PeaksTheEngineLacksAreAskedAgainAndPeaksNoCueUsesAreForgotten) {
    engine.peaklessClips.insert("clip-b");
    audio->readWaveforms();
    EXPECT_TRUE(fields.waveforms.contains("clip-a"));
    EXPECT_FALSE(fields.waveforms.contains("clip-b"));
    engine.clear();
    audio->readWaveforms();
    // Only the clip without peaks is asked for: clip-a was answered the first time and is still
    // held.
    EXPECT_EQ(engine.linesOf("peaks"), std::vector<std::string>{"peaks clip-b 200"});

    fields.cues = CueList{clipCue(EventKind::audio, "b", 500, "audio-1")};
    audio->readWaveforms();
    EXPECT_FALSE(fields.waveforms.contains("clip-a"));
}

// The failing command is itself in the log, so each expected list ends with it. For "route" that
// is the first of the routes; the others are not tried, and no peaks are read.
TEST_F(PageAudioTest, AFailingPreparationStepIsReportedAndEndsThePreparation) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"prepare", {"prepare"}},
        {"mix", {"prepare", "mix"}},
        {"settings", {"prepare", "mix", "settings"}},
        {"route", {"prepare", "mix", "settings", "route"}},
    };
    for (const auto& [failing, sent] : cases) {
        engine.clear();
        engine.failing = {failing};
        audio->prepareAudio();
        EXPECT_EQ(firstWords(), sent) << failing;
        EXPECT_EQ(status(), "Audio unavailable: Bad state: boom") << failing;
    }
}

TEST_F(PageAudioTest, NothingIsSentBeforeTheEngineIsReadyOrAfterThePageWentAway) {
    engine.isReady = false;
    audio->prepareAudio();
    EXPECT_TRUE(engine.lines().empty());

    engine.isReady = true;
    engine.hold(true);
    // The preparation stops at its first command, which the engine holds. Once the page is gone,
    // the released answer must not lead on to the mix.
    QCoro::Task<> preparing = audio->prepareAudio();
    goAway();
    engine.releaseAll();
    EXPECT_EQ(firstWords(), std::vector<std::string>{"prepare"});
}

TEST_F(PageAudioTest, ATakeIsFiledAsAnAudioCueWherePlayheadAndLaneWereWhenRecStarted) {
    fields.cues = fields.cues.pushBack(clipCue(EventKind::audio, "c", 9000, "audio-1"));
    fields.lanes = fields.lanes.pushBack(TimelineLane{.id = "audio-2", .name = "Vocals"});
    fields.positionMs = 4000;
    audio->toggleRecord("audio-2");
    EXPECT_TRUE(fields.recording);
    EXPECT_EQ(status(), "Recording into Vocals from 00:04.000. Press Rec again to finish.");

    // Stopped, the playhead follows the take up to the song's end.
    fields.lengthMs = 7000;
    // From 4000 ms, 1500 ms bring the playhead to 5500. Another 3000 would make 8500, past the
    // song's end, so it stays at 7000.
    clock->advance(1500);
    EXPECT_EQ(fields.positionMs, 5500);
    clock->advance(3000);
    EXPECT_EQ(fields.positionMs, 7000);

    // Rec on another lane finishes the running take.
    engine.take = AudioClip{"take-1", 1500};
    audio->toggleRecord("audio-1");
    EXPECT_FALSE(fields.recording);
    EXPECT_FALSE(fields.recordBusy);
    EXPECT_EQ(engine.linesOf("recordStart").size(), 1u);
    EXPECT_EQ(status(), "Audio cue recorded at 00:04.000.");
    const std::vector<Cue> stored = storedCuesOf(EventKind::audio);
    ASSERT_EQ(stored.size(), 3u);
    const auto take =
        std::find_if(stored.begin(), stored.end(), [](const Cue& cue) { return cue.audioId() == "take-1"; });
    ASSERT_NE(take, stored.end());
    // The number follows the audio cues already in the song, "b" and "c". The take keeps the 4000
    // ms and the lane of its start, although the playhead has moved and Rec was pressed on another
    // lane, and its length is the engine's 1500 ms, not the 4500 ms the clock ran.
    EXPECT_EQ(take->name(), "Audio cue 3");
    EXPECT_EQ(take->timeMs(), 4000);
    EXPECT_EQ(take->laneId(), "audio-2");
    EXPECT_EQ(take->audioDurationMs(), 1500);
    EXPECT_EQ(fields.selectedCueId, take->id());
}

TEST_F(PageAudioTest, RecRefusesWithoutEngineOrPastTheEndAndReportsAFailedStart) {
    engine.isReady = false;
    audio->toggleRecord("audio-1");
    EXPECT_EQ(status(), "The audio engine is not ready yet.");

    engine.isReady = true;
    fields.positionMs = kMaxTimelineMs;
    audio->toggleRecord("audio-1");
    EXPECT_EQ(status(), "Move the playhead before the end of the timeline to record.");

    fields.positionMs = 0;
    engine.failing = {"recordStart"};
    audio->toggleRecord("audio-1");
    EXPECT_EQ(status(), "Could not start recording: Bad state: boom");
    EXPECT_FALSE(fields.recording);
    EXPECT_FALSE(fields.recordBusy);
    // A start that fails must also give up the lane, or the page would still name a lane as
    // recording with no take behind it.
    EXPECT_FALSE(fields.recordLaneId);
}

TEST_F(PageAudioTest, ATakeTooShortForACueIsRefusedAndItsFileRemoved) {
    // The test writes the take's file itself, under an id from the store, so that there is a real
    // file whose removal can be seen. Its 40 ms are below the 100 ms a cue needs.
    const ReservedClip reserved = audioStore.reserve();
    std::ofstream(reserved.path) << "take";
    engine.take = AudioClip{reserved.id, 40};
    audio->toggleRecord("audio-1");
    audio->toggleRecord("audio-1");
    EXPECT_EQ(status(),
              "Could not save recording: Bad state: The take was too short to keep; record at least a "
              "tenth of a second.");
    EXPECT_FALSE(std::filesystem::exists(reserved.path));
    EXPECT_EQ(storedCuesOf(EventKind::audio).size(), 1u);
    EXPECT_FALSE(fields.recording);
    EXPECT_FALSE(fields.recordBusy);
}

TEST_F(PageAudioTest, ATakeStopsAtTheLongestAudioCueWithAMessage) {
    // The song is made longer than the longest take, so that the limit on the take is reached well
    // before the song's end.
    fields.lengthMs = 120000;
    engine.take = AudioClip{"take-1", kMaxAudioCueMs};
    audio->toggleRecord("audio-1");
    clock->advance(kMaxAudioCueMs - 60);
    EXPECT_TRUE(fields.recording);
    // No second press of Rec here: the clock's ticks end the take. A clip of exactly the longest
    // length is still filed.
    clock->advance(60);
    EXPECT_FALSE(fields.recording);
    EXPECT_EQ(engine.linesOf("recordStop").size(), 1u);
    EXPECT_EQ(status(), "A take keeps at most 31 seconds, so recording stopped there.");
    EXPECT_EQ(storedCuesOf(EventKind::audio).size(), 2u);
}

TEST_F(PageAudioTest, ATakeWhoseSongCannotBeStoredIsNotReportedAsRecorded) {
    audio->toggleRecord("audio-1");
    // With the song gone from the library, the take stops normally but persisting fails. That
    // failure must stay as the status and not be replaced by the message of a recorded cue.
    library->deleteSong(songId);
    audio->toggleRecord("audio-1");
    EXPECT_EQ(status(), "Could not save this song: Bad state: This song no longer exists.");
    EXPECT_FALSE(fields.recording);
}

TEST_F(PageAudioTest, ATakeThatCouldNotBeWrittenStaysOpenForRecAndLeavingTheSongDropsIt) {
    audio->toggleRecord("audio-1");
    engine.failing = {"recordStop"};
    audio->toggleRecord("audio-1");
    EXPECT_EQ(status(),
              "Could not save recording: Bad state: boom Press Rec again to save the take, or leave "
              "the song to drop it.");
    EXPECT_TRUE(fields.recording);
    EXPECT_FALSE(fields.recordBusy);
    EXPECT_EQ(fields.recordLaneId, "audio-1");

    // The reason gone, Rec files the kept take.
    engine.failing.clear();
    engine.take = AudioClip{"take-1", 1500};
    // Since the page still counts as recording, this press asks the engine to stop again instead
    // of starting a new take; the single recordStart in the log shows it.
    audio->toggleRecord("audio-1");
    EXPECT_FALSE(fields.recording);
    EXPECT_EQ(status(), "Audio cue recorded at 00:00.000.");
    EXPECT_EQ(engine.linesOf("recordStart").size(), 1u);
    EXPECT_EQ(storedCuesOf(EventKind::audio).size(), 2u);

    audio->toggleRecord("audio-1");
    engine.failing = {"recordStop"};
    audio->toggleRecord("audio-1");
    ASSERT_TRUE(fields.recording);
    // Empties the log so that the command sent for the abandoned take stands alone.
    engine.clear();
    goAway();
    EXPECT_EQ(engine.lines(), std::vector<std::string>{"recordCancel"});
}

TEST_F(PageAudioTest, PlayDuringATakeParkedAtTheSongsEndStartsFromZero) {
    fields.lengthMs = 2000;
    audio->toggleRecord("audio-1");
    clock->advance(2100);
    ASSERT_EQ(fields.positionMs, 2000);
    engine.hold(true);
    QCoro::Task<> playing = transport->play();
    // The take's ticks go on while the start is prepared.
    clock->advance(60);
    engine.releaseAll();
    EXPECT_TRUE(transport->playing());
    EXPECT_EQ(engine.linesOf("start"), std::vector<std::string>{"start 0"});
    EXPECT_LT(fields.positionMs, 2000);
}

TEST_F(PageAudioTest, APageGoneWhileATakeStartsOrRunsCancelsTheTake) {
    engine.hold(true);
    QCoro::Task<> starting = audio->toggleRecord("audio-1");
    goAway();
    engine.releaseAll();
    EXPECT_EQ(engine.lines(), (std::vector<std::string>{"recordStart", "recordCancel"}));

    // The second half needs a new page and an empty log; its take is already running, not still
    // starting, when the page goes.
    TearDown();
    SetUp();
    audio->toggleRecord("audio-1");
    ASSERT_TRUE(fields.recording);
    goAway();
    EXPECT_EQ(engine.lines(), (std::vector<std::string>{"recordStart", "recordCancel"}));
}

TEST_F(PageAudioTest, ImportOnTheFamilyMakesASublaneForEachFileAndOnASublanePutsThemAllThere) {
    struct Case {
        std::optional<std::string> lane;
        std::vector<std::string> lanes; // of the imported cues
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"backing-new", "backing-new", "backing-new"}},
        {"backing-1", {"backing-1", "backing-1", "backing-1"}},
    };
    for (const Case& c : cases) {
        fields.positionMs = 3000;
        // One answer for each file, in the order picked.
        engine.probeAnswers = {2000, 2500.5, 1000};
        audio->importAudio(c.lane);
        ASSERT_EQ(dialogs.filePickers, 1);
        dialogs.filesAnswer({pickedFile("one.wav"), pickedFile("two.flac"), pickedFile("three.mp3")});
        const std::vector<Cue> imported = storedCuesOf(EventKind::backing);
        ASSERT_EQ(imported.size(), 4u);
        std::vector<std::string> names;
        std::vector<std::string> lanes;
        std::set<std::string> distinctLanes;
        // Starts at 1 because the first stored backing cue is the one from SetUp. Ids of new
        // sublanes are not known beforehand, so they are compared as "backing-new", and the set
        // tells whether they differ from one another.
        for (std::size_t i = 1; i < imported.size(); ++i) {
            names.push_back(imported[i].name());
            lanes.push_back(imported[i].laneId() == "backing-1" ? "backing-1" : "backing-new");
            distinctLanes.insert(imported[i].laneId());
            EXPECT_EQ(imported[i].timeMs(), 3000);
            EXPECT_TRUE(std::filesystem::exists(audioStore.file(*imported[i].audioId())));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"one.wav", "two.flac", "three.mp3"}));
        EXPECT_EQ(lanes, c.lanes);
        EXPECT_EQ(distinctLanes.size(), c.lane ? 1u : 3u);
        EXPECT_EQ(imported[2].audioDurationMs(), 2501) << "halves round away from zero";
        EXPECT_FALSE(fields.busy);
        TearDown();
        SetUp();
    }
}

TEST_F(PageAudioTest, AnImportRefusalKeepsTheFilesBeforeItAndRemovesItsCopy) {
    const struct {
        double lengthMs;
        // The hour is counted from the start of the timeline: 3000 + 3,598,000 = 3,601,000 ms is
        // over 3,600,000, although the clip alone would fit.
        std::string why;
    } cases[] = {
        {50, "The file was too short to keep; a clip lasts at least a tenth of a second."},
        {3'598'000, "The clip must fit within one hour."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fields.positionMs = 3000;
        engine.probeAnswers = {2000, c.lengthMs, 1000};
        audio->importAudio(std::nullopt);
        dialogs.filesAnswer({pickedFile("one.wav"), pickedFile("two.wav"), pickedFile("three.wav")});
        EXPECT_EQ(status(), "Could not import audio: Bad state: " + c.why);
        EXPECT_EQ(engine.linesOf("probe").size(), 2u) << "the files after the refused one are not imported";
        ASSERT_EQ(storedCuesOf(EventKind::backing).size(), 2u);
        EXPECT_EQ(storedCuesOf(EventKind::backing)[1].name(), "one.wav");
        // The copy of one.wav is what remains; the cues from SetUp have no files in the folder.
        EXPECT_EQ(storedFiles(), 1u);
        EXPECT_FALSE(fields.busy);
        // Prepared again after the refusal, so that the engine lets go of the clip its probe loaded.
        const std::vector<std::string> words = firstWords();
        // Counts back from the end of the log, so 0 is the last command and the smaller number is
        // the later one. This tells the preparation after the refusal from an earlier one.
        const auto newest = [&](const std::string& word) {
            return std::distance(words.rbegin(), std::find(words.rbegin(), words.rend(), word));
        };
        EXPECT_LT(newest("prepare"), newest("probe"));
        TearDown();
        SetUp();
    }
}

// The name is 79 + 2 + 4 = 85 units long with its extension, so the cut takes ".wav" away too.
TEST_F(PageAudioTest, AnImportedNameIsTheFileNameCutAt80Utf16Units) {
    // 79 letters and a guitar (two UTF-16 units): the guitar would be split, so it goes whole.
    const std::string name = std::string(79, 'x') + "\U0001F3B8.wav";
    engine.probeAnswers = {2000};
    audio->importAudio("backing-1");
    dialogs.filesAnswer({pickedFile(name)});
    ASSERT_EQ(cuesOf(EventKind::backing).size(), 2u);
    EXPECT_EQ(cuesOf(EventKind::backing)[1].name(), std::string(79, 'x'));
}

TEST_F(PageAudioTest, ImportRefusesWithoutEngineAndDoesNothingForAPageGone) {
    engine.isReady = false;
    audio->importAudio(std::nullopt);
    EXPECT_EQ(status(), "Please wait for the audio engine.");
    EXPECT_EQ(dialogs.filePickers, 0);

    // Gone while the dialog is open: its answer changes nothing.
    engine.isReady = true;
    audio->importAudio(std::nullopt);
    goAway();
    dialogs.filesAnswer({pickedFile("one.wav")});
    EXPECT_EQ(storedFiles(), 0u);

    // Gone while a file is probed, whether the probe then accepts it or not: its copy goes.
    for (const double lengthMs : {2000.0, 0.0}) {
        // The file is copied into the store before it is probed, hence one stored file while the
        // engine holds the probe. A length of 2000 would be accepted and 0 refused, and both ways
        // the copy must be removed without a cue being filed.
        SCOPED_TRACE(lengthMs);
        TearDown();
        SetUp();
        engine.probeAnswers = {lengthMs};
        engine.hold(true);
        audio->importAudio(std::nullopt);
        dialogs.filesAnswer({pickedFile("one.wav")});
        EXPECT_EQ(storedFiles(), 1u);
        goAway();
        engine.releaseAll();
        EXPECT_EQ(storedFiles(), 0u);
        EXPECT_EQ(storedCuesOf(EventKind::backing).size(), 1u);
    }
}

TEST_F(PageAudioTest, ARecoveryPreparesAndGoesOnPlayingOnlyTheSamePlayback) {
    audio->audioRecovered();
    EXPECT_TRUE(engine.linesOf("start").empty()) << "stopped: nothing starts";
    EXPECT_EQ(status(), "Audio devices came back and were reconnected.");

    transport->play();
    clock->advance(1000);
    engine.clear();
    audio->audioRecovered();
    EXPECT_EQ(engine.linesOf("prepare").size(), 1u);
    // The engine's start is logged in seconds: playback goes on from the 1000 ms it had reached,
    // not from 0.
    EXPECT_EQ(engine.linesOf("start"), std::vector<std::string>{"start 1"});

    // A pause and a new start while preparing: that playback has its own start.
    engine.clear();
    engine.hold(true);
    // The recovery waits in its preparation while the playback it began with is paused. When it
    // resumes, it must find that playback over and send no start.
    QCoro::Task<> recovering = audio->audioRecovered();
    transport->pause();
    engine.releaseAll();
    EXPECT_TRUE(engine.linesOf("start").empty());
}

} // namespace
} // namespace vensara
