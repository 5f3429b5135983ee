// The page's audio link over the real engine controller and engine on miniaudio's null back end, whose input
// records silence in real time, with the song in a real library file: takes filed as audio cues, and files
// made by sox imported as backing tracks.
#include "audio_engine.h"
#include "audio_engine_link.h"
#include "fake_dialogs.h"
#include "library_fixture.h"
#include "library_store.h"
#include "page_audio.h"
#include "page_document.h"
#include "run_until.h"
#include "stub_engine_control.h"
#include "task_result.h"
#include "transport.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using test_support::follow;
using test_support::runUntil;
using test_support::TaskResult;

const std::string kStereo = "-r 44100 -c 2";
const std::string kTone = "synth 2.5 sine 440";
// 61 minutes of silence, which FLAC keeps small; sox writes it quickest at the lowest rate the engine takes.
const std::string kSilentMono = "-r 8000 -c 1";
const std::string kOverAnHour = "trim 0 3660";

class PageAudioEngine : public test::LibraryFolder {
protected:
    void SetUp() override {
        LibraryFolder::SetUp();
        audioStore.emplace(folder() / "support");
        engine = std::make_unique<AudioEngine>(
            [] { return NativeAudio::open(test_support::testEngineFolder(VENSARA_NULL_ENGINE_FOLDER)); },
            *audioStore, makeQtAudioLoop());
        const auto started = follow(engine->initialize());
        ASSERT_TRUE(runUntil([&] { return started->done; }, 10s));
        ASSERT_TRUE(engine->ready()) << engine->lastError().value_or("");
        link = std::make_unique<AudioEngineLink>(*engine);

        library.emplace(LibraryStore::openFile(database()));
        const Song song = library->createSong(library->createSetlist("Set"), "Song");
        songId = song.id;
        fields.loaded = true;
        const auto clock = std::make_shared<QtTransportClock>();
        transport = std::make_unique<Transport>(
            fields, TransportHooks{{}, [this] { document->persist(); }, {}}, *link, nullptr, clock);
        document = std::make_unique<PageDocument>(
            fields, *transport, &*library, dialogs, song,
            PageDocumentHooks{{}, [this] { preparing.push_back(follow(page->prepareAudio())); }});
        page = std::make_unique<PageAudio>(fields, *transport, *document, *link, *audioStore, dialogs, clock,
                                           [this] {
                                               if (onRebuild) {
                                                   onRebuild();
                                               }
                                           });
        document->persist();
    }

    void TearDown() override {
        EXPECT_TRUE(runUntil(
            [&] {
                return std::all_of(preparing.begin(), preparing.end(),
                                   [](const auto& step) { return step->done; });
            },
            10s));
        page.reset();
        document.reset();
        transport.reset();
        const auto closed = follow(engine->close());
        EXPECT_TRUE(runUntil([&] { return closed->done; }, 10s));
        link.reset();
        engine.reset();
        library.reset();
        LibraryFolder::TearDown();
    }

    void run(QCoro::Task<> step) {
        const auto result = follow(std::move(step));
        ASSERT_TRUE(runUntil([&] { return result->done; }, 20s));
    }

    // Picks the files in the open-files dialog, as backing tracks of sublanes of their own, and waits until
    // they are imported or refused.
    void import(const std::vector<std::filesystem::path>& files) {
        page->importAudio(std::nullopt);
        ASSERT_TRUE(dialogs.filesAnswer) << fields.console.statusText();
        std::exchange(dialogs.filesAnswer, nullptr)(files);
        ASSERT_TRUE(runUntil([&] { return !fields.busy; }, 120s));
    }

    // A file to pick, in a folder of its own.
    std::filesystem::path picked(const std::string& name) const {
        std::filesystem::create_directories(folder() / "picked");
        return folder() / "picked" / name;
    }

#ifndef _WIN32
    // Makes the file with sox, of the format its name ends with.
    std::filesystem::path sox(const std::string& name, const std::string& layout = kStereo,
                              const std::string& effect = kTone) const {
        const std::filesystem::path file = picked(name);
        const std::string command = "sox -n " + layout + " '" + file.string() + "' " + effect;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
#endif

    // The names in the audio store's folder.
    std::vector<std::filesystem::path> storedAudio() const {
        std::vector<std::filesystem::path> files;
        const std::filesystem::path audioFolder = audioStore->file("any").parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(audioFolder)) {
            files.push_back(entry.path().filename());
        }
        return files;
    }

    // Imports the file, which is refused with the status; no cue, lane or stored file is left of it.
    void expectRefused(const std::filesystem::path& file, const std::string& status) {
        const std::size_t laneCount = fields.lanes.size();
        ASSERT_NO_FATAL_FAILURE(import({file}));
        EXPECT_EQ(fields.console.statusText(), status);
        EXPECT_EQ(storedAudio(), std::vector<std::filesystem::path>{});
        EXPECT_TRUE(fields.cues.empty());
        EXPECT_EQ(fields.lanes.size(), laneCount);
        EXPECT_TRUE(storedSong().cues.empty());
    }

    // The song as the library file holds it, read by a store of its own.
    Song storedSong() const {
        return LibraryStore::openFile(database()).song(songId);
    }

    int m_argc = 1;
    char m_name[17] = "page_audio_null";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::optional<AudioStore> audioStore;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<AudioEngineLink> link;
    std::optional<LibraryStore> library;
    std::string songId;
    PageFields fields;
    test_support::FakeDialogs dialogs;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<PageDocument> document;
    std::unique_ptr<PageAudio> page;
    std::function<void()> onRebuild;
    std::vector<std::shared_ptr<TaskResult<void>>> preparing;
};

std::optional<Cue> cueOf(const CueList& cues, EventKind kind) {
    const auto found =
        std::find_if(cues.begin(), cues.end(), [&](const Cue& cue) { return cue.kind() == kind; });
    return found != cues.end() ? std::optional<Cue>(*found) : std::nullopt;
}

TEST_F(PageAudioEngine, TakeIsFiledAsAnAudioCueInItsSublaneAtThePlayheadOfRec) {
    document->addLane("audio");
    const std::string laneId = fields.lanes.back().id;
    fields.positionMs = 2000;

    ASSERT_NO_FATAL_FAILURE(run(page->toggleRecord(laneId)));
    ASSERT_TRUE(fields.recording) << fields.console.statusText();
    const auto started = std::chrono::steady_clock::now();
    runUntil([] { return false; }, 1200ms);
    const auto recordedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    ASSERT_NO_FATAL_FAILURE(run(page->toggleRecord(laneId)));
    ASSERT_FALSE(fields.recording);
    EXPECT_EQ(fields.console.statusText(), "Audio cue recorded at 00:02.000.");

    const std::optional<Cue> take = cueOf(fields.cues, EventKind::audio);
    ASSERT_TRUE(take && take->audioId());
    EXPECT_EQ(take->laneId(), laneId);
    EXPECT_EQ(take->timeMs(), 2000);
    // The null input delivers by its own clock, a period at a time.
    EXPECT_NEAR(static_cast<double>(take->audioDurationMs()), static_cast<double>(recordedMs), 100.0);
    EXPECT_TRUE(std::filesystem::is_regular_file(audioStore->file(*take->audioId())));
    const std::optional<Cue> stored = cueOf(storedSong().cues, EventKind::audio);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id(), take->id());
    EXPECT_EQ(stored->audioId(), take->audioId());
    EXPECT_EQ(stored->laneId(), laneId);
    EXPECT_EQ(stored->audioDurationMs(), take->audioDurationMs());
}

#ifndef _WIN32
// The files to import are made by sox, which Windows lacks here.

// Each file goes into a sublane of its own, named after the file, as long as the engine decodes it.
TEST_F(PageAudioEngine, ImportedFilesBecomeBackingCuesInNewSublanes) {
    // An MP3 stream is whole frames of 1152 samples, and sox writes no header that tells the encoder's delay
    // and padding: the 2.5 s tone decodes to 97 frames.
    const std::vector<std::pair<std::string, Ms>> cases = {
        {"tone.wav", 2500}, {"tone.flac", 2500}, {"tone.mp3", 2534}};
    fields.positionMs = 1500;
    for (const auto& [name, lengthMs] : cases) {
        SCOPED_TRACE(name);
        const std::size_t lanesBefore = fields.lanes.size();
        ASSERT_NO_FATAL_FAILURE(import({sox(name)}));
        ASSERT_EQ(fields.lanes.size(), lanesBefore + 1) << fields.console.statusText();
        const TimelineLane& added = fields.lanes.back();
        EXPECT_TRUE(added.id.starts_with("backing-"));
        const auto cue = std::find_if(fields.cues.begin(), fields.cues.end(),
                                      [&](const Cue& c) { return c.laneId() == added.id; });
        ASSERT_NE(cue, fields.cues.end());
        EXPECT_EQ(cue->kind(), EventKind::backing);
        EXPECT_EQ(cue->name(), name);
        EXPECT_EQ(cue->timeMs(), 1500);
        EXPECT_NEAR(static_cast<double>(cue->audioDurationMs()), static_cast<double>(lengthMs), 3.0);
        ASSERT_TRUE(cue->audioId());
        EXPECT_TRUE(std::filesystem::is_regular_file(audioStore->file(*cue->audioId())));

        const Song song = storedSong();
        EXPECT_TRUE(std::any_of(song.lanes.begin(), song.lanes.end(),
                                [&](const TimelineLane& l) { return l.id == added.id; }));
        EXPECT_TRUE(std::any_of(song.cues.begin(), song.cues.end(), [&](const Cue& c) {
            return c.id() == cue->id() && c.audioId() == cue->audioId() &&
                   c.audioDurationMs() == cue->audioDurationMs();
        }));
    }
}

// The screen draws what the page asks for on a later turn of the event loop: the import lets it turn, so
// its overlay is drawn while the file is copied and decoded.
TEST_F(PageAudioEngine, TheImportOverlayIsDrawnBeforeTheImportEnds) {
    const std::filesystem::path file = sox("tone.flac");
    std::vector<std::string> drawn; // the overlay's text at each drawing, "" when none shows
    onRebuild = [&] { QTimer::singleShot(0, [&] { drawn.push_back(fields.busy ? fields.busyText : ""); }); };
    ASSERT_NO_FATAL_FAILURE(import({file}));
    ASSERT_TRUE(cueOf(fields.cues, EventKind::backing)) << fields.console.statusText();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Importing audio..."), drawn.end());
}

TEST_F(PageAudioEngine, FilesTheEngineCannotDecodeAreRefusedAndLeaveNothingBehind) {
    const auto randomBytes = [this] {
        const std::filesystem::path file = picked("noise.wav");
        std::mt19937 random(7);
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 64 * 1024; ++i) {
            out.put(static_cast<char>(random()));
        }
        return file;
    };
    const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
        {"ogg", sox("tone.ogg")}, {"random bytes", randomBytes()}};
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(expectRefused(
            file, "Could not import audio: Bad state: Could not read the selected audio file."));
    }
}

TEST_F(PageAudioEngine, FileLongerThanAnHourIsRefusedBeforeItIsDecoded) {
    const std::filesystem::path file = sox("silence.flac", kSilentMono, kOverAnHour);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(
        expectRefused(file, "Could not import audio: Bad state: The clip must fit within one hour."));
    const auto tookMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
            .count();
    RecordProperty("refused_after_ms", std::to_string(tookMs));
    // Decoding the hour takes tens of seconds and over a gigabyte; the file's header tells its length.
    EXPECT_LT(tookMs, 5000) << "the file was decoded before it was refused";
}
#endif

} // namespace
} // namespace vensara
