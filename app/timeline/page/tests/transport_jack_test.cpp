// The transport with the real engine controller, the engine on a JACK server's dummy driver and the MIDI
// output through JACK: what a performer hears and what a synth receives.
#include "audio_engine.h"
#include "audio_engine_link.h"
#include "jack_peer.h"
#include "jack_recording.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "run_until.h"
#include "show_sync.h"
#include "task_result.h"
#include "transport.h"
#include "wav_file.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vensara {
namespace {

using namespace std::chrono_literals;
using audio::testing::onsets;
using audio::testing::startRecorder;
using audio::testing::waitFor;
using test_support::clickFrames;
using test_support::describeOffsets;
using test_support::follow;
using test_support::framesBetween;
using test_support::JackPeer;
using test_support::ReceivedAudio;
using test_support::ReceivedMessage;
using test_support::runUntil;

constexpr Ms kSongMs = 10'000;
constexpr Ms kBeatMs = 500; // 120 BPM in 4/4
constexpr std::int64_t kBeatFrames = 24'000;

class TransportJack : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        peer = JackPeer::start(failure);
        if (!peer) {
            GTEST_SKIP() << "A JACK server on its dummy driver could not be started: " << failure;
        }
        std::filesystem::remove_all(folder);
        engine = std::make_unique<AudioEngine>([] { return NativeAudio::open(VENSARA_JACK_ENGINE_FOLDER); },
                                               store, makeQtAudioLoop());
        const auto started = follow(engine->initialize());
        ASSERT_TRUE(runUntil([&] { return started->done; }, 10s));
        ASSERT_TRUE(engine->ready()) << engine->lastError().value_or("");
        midi = std::make_unique<MidiOutput>();
    }

    void TearDown() override {
        EXPECT_TRUE(test_support::closeDevices(midi.get(), engine.get()));
        midi.reset();
        engine.reset();
        peer.reset();
        std::filesystem::remove_all(folder);
    }

    // Waits for the controller's step, which must succeed.
    template <typename T> void await(QCoro::Task<T> task) {
        const auto result = follow(std::move(task));
        ASSERT_TRUE(runUntil([&] { return result->done; }, 10s));
        ASSERT_FALSE(result->failure) << *result->failure;
    }

    void selectReceiver() {
        const std::optional<MidiEndpointInfo> port = test_support::listedPort(*midi, peer->receiverPort());
        ASSERT_TRUE(port) << peer->receiverPort() << " was never listed";
        await(midi->select(*port));
    }

    // Records the first two channels of the engine's outputs, summed, from now on: of its first output, and
    // of the second one when `outputs` is 2.
    void recordOutputs(Ms ms, int outputs) {
        const std::string clients[] = {"miniaudio", "miniaudio-01"};
        for (int output = 0; output < outputs; ++output) {
            std::string failure;
            const std::string& client = clients[output];
            ASSERT_TRUE(peer->connectAudio(client + ":playback0", client + ":playback1", failure)) << failure;
        }
        peer->recordAudio(static_cast<std::size_t>(ms) * 48);
    }

    // Plays the song until it ends, doing `during` at each of the times (ms after Play) given.
    void playThrough(PageFields& fields,
                     const std::vector<std::pair<Ms, std::function<void()>>>& during = {}) {
        AudioEngineLink link(*engine);
        MidiOutputLink midiLink(*midi);
        Transport transport(fields, TransportHooks{}, link, &midiLink, std::make_shared<QtTransportClock>());
        transport.play();
        ASSERT_TRUE(runUntil([&] { return transport.playing(); }, 5s)) << fields.console.statusText();
        const auto started = std::chrono::steady_clock::now();
        for (const auto& step : during) {
            const Ms at = step.first;
            runUntil(
                [&] { return std::chrono::steady_clock::now() >= started + std::chrono::milliseconds(at); },
                std::chrono::milliseconds(at + 1000));
            step.second();
        }
        EXPECT_TRUE(runUntil([&] { return !transport.playing(); },
                             std::chrono::milliseconds(fields.lengthMs + 5000)));
        runUntil([] { return false; }, 300ms); // the last notes and the last sound reach the peer
    }

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vensara-transport-jack-" + std::to_string(getpid()));
    const AudioStore store{folder};
    int m_argc = 1;
    char m_name[15] = "transport_jack";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::unique_ptr<JackPeer> peer;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<MidiOutput> midi;
};

TEST_F(TransportJack, SongPlaysItsMidiInOrderOnTimeAndItsClickOnTheBeatGrid) {
    ASSERT_NO_FATAL_FAILURE(selectReceiver());

    // A note between every two beats, each its own pitch.
    PageFields fields;
    fields.lengthMs = kSongMs;
    fields.metronome = true;
    fields.metronomeVolume = 1.0;
    std::vector<Cue> cues;
    std::vector<std::vector<std::uint8_t>> expected;
    for (int i = 0; 250 + i * kBeatMs < kSongMs - 500; ++i) {
        CueData data;
        data.id = "n" + std::to_string(100 + i);
        data.name = data.id;
        data.timeMs = 250 + i * kBeatMs;
        data.number = 40 + i;
        cues.push_back(Cue(std::move(data)));
        expected.push_back({0x90, static_cast<std::uint8_t>(40 + i), 100});
    }
    fields.cues = CueList(std::move(cues));

    const std::filesystem::path recording =
        std::filesystem::temp_directory_path() / ("transport_jack_" + std::to_string(getpid()) + ".wav");
    const pid_t recorder = startRecorder(recording.string(), 14, 32);
    ASSERT_GT(recorder, 0) << "jack_rec could not be started";
    runUntil([] { return false; }, 2s);

    AudioEngineLink link(*engine);
    MidiOutputLink midiLink(*midi);
    Transport transport(fields, TransportHooks{}, link, &midiLink, std::make_shared<QtTransportClock>());
    transport.play();
    ASSERT_TRUE(runUntil([&] { return transport.playing(); }, 5s)) << fields.console.statusText();
    EXPECT_EQ(fields.console.statusText(), "Playing");
    EXPECT_TRUE(runUntil([&] { return !transport.playing(); }, std::chrono::milliseconds(kSongMs + 5000)));

    ASSERT_TRUE(peer->waitForMessages(expected.size(), 5s));
    const std::vector<ReceivedMessage> received = peer->received();
    std::vector<std::vector<std::uint8_t>> notes;
    std::vector<std::uint32_t> noteFrames;
    for (const ReceivedMessage& message : received) {
        if ((message.bytes[0] & 0xF0) == 0x90) {
            notes.push_back(message.bytes);
            noteFrames.push_back(message.at.frame);
        }
    }
    EXPECT_EQ(notes, expected);
    // The notes follow the audio, so their spacing is read on the server's frame clock, which stands still
    // while the dummy driver's cycles run late. A note sent at the wrong time would be off by hundreds of
    // milliseconds; a busy machine makes single ticks late by tens, while the typical spacing stays within a
    // tick and a cycle.
    std::vector<double> spacingErrors;
    for (std::size_t i = 1; i < noteFrames.size(); ++i) {
        const double spacingMs =
            test_support::framesToMs(static_cast<double>(framesBetween(noteFrames[i - 1], noteFrames[i])));
        EXPECT_NEAR(spacingMs, static_cast<double>(kBeatMs), 100.0)
            << "between notes " << i - 1 << " and " << i;
        spacingErrors.push_back(std::fabs(spacingMs - static_cast<double>(kBeatMs)));
    }
    std::sort(spacingErrors.begin(), spacingErrors.end());
    ASSERT_FALSE(spacingErrors.empty());
    EXPECT_LE(spacingErrors[spacingErrors.size() / 2], 6.5);

    ASSERT_EQ(waitFor(recorder), 0);
    int channels = 0;
    const std::vector<float> samples = test_support::readWav(recording, channels);
    std::filesystem::remove(recording);
    ASSERT_EQ(channels, 2);
    const std::vector<std::int64_t> clicks = onsets(samples, channels, 0, 4800, 1e-3f);
    std::string heard;
    for (const std::int64_t onset : clicks) {
        heard += " " + std::to_string(onset);
    }
    // The dummy driver drops the cycles it runs late for, so a busy machine records fewer beats; those it
    // records keep the engine's own timeline.
    ASSERT_GE(clicks.size(), static_cast<std::size_t>(kSongMs / kBeatMs / 2)) << "onsets at frames" << heard;
    RecordProperty("late_cycles", std::to_string(peer->lateCycles()));
    // The engine counts the click from the song's start: every onset lies on the grid of the first.
    for (std::size_t beat = 1; beat < clicks.size(); ++beat) {
        const std::int64_t offset = (clicks[beat] - clicks[0]) % kBeatFrames;
        EXPECT_TRUE(offset <= 1 || offset >= kBeatFrames - 1)
            << "onset " << beat << " is " << offset << " frames off the grid";
    }
}

constexpr std::int64_t kPeriod = JackPeer::kPeriod;
// A brisk song: 200 BPM in 4/4.
constexpr Ms kBriskBeatMs = 300;
constexpr std::int64_t kBriskBeatFrames = 14'400;
// The 5 ms tick that hands out the cues.
constexpr std::int64_t kTickFrames = 240;
// A message written in one cycle reaches the receiver in that cycle or, by the order of the two clients in
// the server's graph, in the next.
constexpr std::int64_t kDeliveryFrames = 2 * kPeriod;

// Each note lands with its click: ahead of it by a period at most, behind by a tick and the delivery. Where
// the server stood still in the half beat before the click, the note may lie ahead by as long: the dummy
// driver's late cycles hold its frames while the system's clock runs on, and the page takes that for a
// stalled output, from which MIDI runs on by the system's clock.
void expectNotesWithTheirClicks(const std::vector<std::int64_t>& offsets,
                                const std::vector<std::int64_t>& still) {
    ASSERT_EQ(offsets.size(), still.size());
    std::size_t afterAStill = 0;
    for (std::size_t beat = 0; beat < offsets.size(); ++beat) {
        afterAStill += still[beat] > 0 && offsets[beat] < -kPeriod ? 1 : 0;
        EXPECT_GE(offsets[beat], -kPeriod - still[beat])
            << "the note of beat " << beat << " came ahead of its click (the server stood still "
            << still[beat] << " frames before its click)";
        EXPECT_LE(offsets[beat], kTickFrames + kDeliveryFrames)
            << "the note of beat " << beat << " came late";
    }
    std::printf("  notes ahead of their click where the server stood still: %zu\n", afterAStill);
}

// The backing track's frames as recorded on the right: how far each lies from where the clip's own count puts
// it (0 throughout for audio that plays on without a repeat or a gap), and the longest run of silence.
struct Continuity {
    std::int64_t firstFrame = -1;
    std::int64_t largestShift = 0;
    std::int64_t longestSilence = 0;
    std::size_t counted = 0;
};

Continuity continuityOf(const ReceivedAudio& audio, std::size_t clipFrames) {
    Continuity seen;
    const std::size_t frames = audio.samples.size() / 2;
    std::size_t start = 0;
    while (start < frames && audio.samples[2 * start + 1] < 0.9f) {
        ++start;
    }
    if (start == frames) {
        return seen;
    }
    seen.firstFrame = static_cast<std::int64_t>(start);
    std::int64_t silence = 0;
    for (std::size_t frame = start + 1; frame < std::min(frames, start + clipFrames); ++frame) {
        const float sample = audio.samples[2 * frame + 1];
        if (sample == 0.0f) {
            seen.longestSilence = std::max(seen.longestSilence, ++silence);
            continue;
        }
        silence = 0;
        const std::int64_t counted = test_support::countedFrame(sample);
        const auto expected = static_cast<std::int64_t>(frame - start) % 8192;
        std::int64_t shift = counted < 0 ? 8192 : counted - expected;
        shift = shift > 4096 ? shift - 8192 : (shift < -4096 ? shift + 8192 : shift);
        seen.largestShift = std::max<std::int64_t>(seen.largestShift, std::llabs(shift));
        ++seen.counted;
    }
    return seen;
}

// A MIDI note on every beat, the click on, and a backing track whose first sample clicks on beat 4: what the
// peer receives of each on the server's frame clock, before and after three reschedules while playing.
TEST_F(TransportJack, MidiLandsWithItsClickAndTheBackingPlaysOnThroughReschedules) {
    ASSERT_NO_FATAL_FAILURE(selectReceiver());
    constexpr int kBeats = 32;
    constexpr std::size_t kClipFrames = 24 * kBriskBeatFrames;
    test_support::writeWav(store.file("counting").replace_extension(".bin"),
                           test_support::countingClip(kClipFrames), 2);
    std::vector<Cue> cues = test_support::notesOnEveryBeat(kBeats, kBriskBeatMs);
    cues.push_back(test_support::backingCue("counting", 4 * kBriskBeatMs, 24 * kBriskBeatMs));
    // Never heard: placed after the song's end, it is there to be moved.
    test_support::writeWav(store.file("later").replace_extension(".bin"), std::vector<float>(2 * 480, 0.5f),
                           2);
    CueData later{.id = "later",
                  .name = "Later",
                  .timeMs = 60'000,
                  .kind = EventKind::audio,
                  .audioId = "later",
                  .audioDurationMs = 10,
                  .laneId = "audio-1"};
    cues.push_back(Cue(later));
    PageFields fields;
    fields.bpm = 200;
    fields.lengthMs = kBeats * kBriskBeatMs;
    fields.metronome = true;
    fields.metronomeVolume = 1.0;
    fields.cues = CueList(cues);

    // The click alone on the left, the backing alone on the right; the later clip on a second output of the
    // same device. The click stays on the system default when the main output is chosen, so that the notes
    // are measured against one output's clock: two outputs' clocks, noted at one start, may lie a period
    // apart.
    ASSERT_FALSE(engine->outputs().empty());
    const std::string device = engine->outputs().front().id;
    await(engine->route("metronome", AudioRoute{"default", 0, 1}));
    await(engine->route("backing-1", AudioRoute{"", 1, 1}));
    await(engine->route("audio-1", AudioRoute{device, 0, 2}));
    ASSERT_NO_FATAL_FAILURE(recordOutputs(fields.lengthMs + 3000, 2));

    later.timeMs = 61'000;
    std::vector<Cue> moved = cues;
    moved.back() = Cue(later);
    const Ms firstReschedule = 2400;
    playThrough(fields, {{firstReschedule, [&] { follow(engine->prepare(CueList(moved))); }},
                         {firstReschedule + 1500, [&] { follow(engine->route("audio-1", AudioRoute{})); }},
                         {firstReschedule + 3000, [&] { follow(engine->selectOutput(device)); }}});

    ASSERT_TRUE(peer->waitForMessages(kBeats, 5s));
    const ReceivedAudio audio = peer->receivedAudio();
    const std::vector<std::int64_t> clicks = clickFrames(audio, 0);
    ASSERT_GE(clicks.size(), static_cast<std::size_t>(kBeats - 1));
    const std::vector<ReceivedMessage> received = peer->received();
    const std::vector<std::int64_t> offsets =
        test_support::midiToClickOffsets(received, audio, clicks, kBriskBeatFrames);
    ASSERT_GE(offsets.size(), static_cast<std::size_t>(kBeats - 1));
    // The beat at which the first reschedule lands, counted from the song's first click.
    const auto split = static_cast<std::ptrdiff_t>(firstReschedule / kBriskBeatMs);
    const std::vector<std::int64_t> before(offsets.begin(), offsets.begin() + split);
    const std::vector<std::int64_t> after(offsets.begin() + split, offsets.end());
    std::printf("MIDI note frame less click onset frame, before the reschedules: %s\n",
                describeOffsets(before).c_str());
    std::printf("  and after them: %s\n", describeOffsets(after).c_str());
    std::printf("  late cycles %zu, cycles that did not follow on %zu\n", peer->lateCycles(),
                audio.frameJumps);
    RecordProperty("offsets_before", describeOffsets(before));
    RecordProperty("offsets_after", describeOffsets(after));
    expectNotesWithTheirClicks(
        offsets, test_support::serverStillBeforeNotes(received, audio, clicks, kBriskBeatFrames));

    const Continuity backing = continuityOf(audio, kClipFrames);
    ASSERT_GE(backing.firstFrame, 0) << "the backing track's first sample was never heard";
    EXPECT_GT(backing.counted, kClipFrames / 2);
    std::printf("  backing: onset %lld frames from its beat's click, largest shift %lld frames, longest "
                "silence %lld frames\n",
                static_cast<long long>(backing.firstFrame - clicks[4]),
                static_cast<long long>(backing.largestShift), static_cast<long long>(backing.longestSilence));
    EXPECT_NEAR(static_cast<double>(backing.firstFrame), static_cast<double>(clicks[4]), 1.0);
    EXPECT_LE(backing.largestShift, kPeriod) << "the backing track repeated or skipped";
    EXPECT_LE(backing.longestSilence, kPeriod) << "the backing track fell silent";
}

// The main output chosen by its id opens beside the system default, which stays open and silent: the click
// and the MIDI are measured on the chosen one, whose clock the show follows.
TEST_F(TransportJack, MidiLandsWithTheClickOfTheChosenMainOutput) {
    ASSERT_NO_FATAL_FAILURE(selectReceiver());
    constexpr int kBeats = 32;
    PageFields fields;
    fields.bpm = 200;
    fields.lengthMs = kBeats * kBriskBeatMs;
    fields.metronome = true;
    fields.metronomeVolume = 1.0;
    fields.cues = CueList(test_support::notesOnEveryBeat(kBeats, kBriskBeatMs));
    ASSERT_FALSE(engine->outputs().empty());
    await(engine->selectOutput(engine->outputs().front().id));
    // The system default opened first, as slot 0; the chosen output is the engine's second client.
    std::string failure;
    ASSERT_TRUE(peer->connectAudio("miniaudio-01:playback0", "miniaudio-01:playback1", failure)) << failure;
    peer->recordAudio(static_cast<std::size_t>(fields.lengthMs + 3000) * 48);
    playThrough(fields);

    ASSERT_TRUE(peer->waitForMessages(kBeats, 5s));
    const ReceivedAudio audio = peer->receivedAudio();
    const std::vector<std::int64_t> clicks = clickFrames(audio, 0);
    ASSERT_GE(clicks.size(), static_cast<std::size_t>(kBeats - 1)) << "the click was not heard there";
    const std::vector<ReceivedMessage> received = peer->received();
    const std::vector<std::int64_t> offsets =
        test_support::midiToClickOffsets(received, audio, clicks, kBriskBeatFrames);
    ASSERT_GE(offsets.size(), static_cast<std::size_t>(kBeats - 1));
    std::printf("MIDI note frame less the chosen output's click onset frame: %s\n",
                describeOffsets(offsets).c_str());
    RecordProperty("offsets", describeOffsets(offsets));
    expectNotesWithTheirClicks(
        offsets, test_support::serverStillBeforeNotes(received, audio, clicks, kBriskBeatFrames));
}

// A pre-roll of four beats into a song whose click is on and whose backing track starts on beat 1: the song's
// first click and the backing's first sample land one beat after the last count click, with nothing between
// the count's last beat and them. A click volume turned and an edit saved during the count leave its click
// and its silent lanes as they were.
TEST_F(TransportJack, PreRollLeadsIntoTheSongOnTheBeat) {
    constexpr std::size_t kClipFrames = 4 * kBriskBeatFrames;
    test_support::writeWav(store.file("counting").replace_extension(".bin"),
                           test_support::countingClip(kClipFrames), 2);
    PageFields fields;
    fields.bpm = 200;
    fields.lengthMs = 8 * kBriskBeatMs;
    fields.metronome = true;
    fields.metronomeVolume = 1.0;
    fields.liveMode = true;
    fields.countInSetting = CountIn::four;
    fields.cues = {test_support::backingCue("counting", 0, 4 * kBriskBeatMs)};
    await(engine->route("metronome", AudioRoute{"", 0, 1}));
    await(engine->route("backing-1", AudioRoute{"", 1, 1}));
    ASSERT_NO_FATAL_FAILURE(recordOutputs(fields.lengthMs + 4 * kBriskBeatMs + 3000, 1));

    AudioEngineLink link(*engine);
    MidiOutputLink midiLink(*midi);
    Transport transport(fields, TransportHooks{}, link, &midiLink, std::make_shared<QtTransportClock>());
    transport.play();
    ASSERT_TRUE(runUntil([&] { return transport.countInBeat() == 3; }, 5s));
    fields.metronomeVolume = 0.5;
    transport.startMix();
    follow(engine->prepare(fields.cues));
    follow(transport.applyMix());
    follow(transport.sendTempo(fields.positionMs));
    ASSERT_TRUE(runUntil([&] { return transport.playing(); }, 5s)) << fields.console.statusText();
    EXPECT_TRUE(runUntil([&] { return !transport.playing(); }, 10s));
    runUntil([] { return false; }, 300ms);

    const ReceivedAudio audio = peer->receivedAudio();
    const std::vector<std::int64_t> starts = clickFrames(audio, 0);
    ASSERT_FALSE(starts.empty()) << "the count was not heard";
    const std::int64_t count = starts.front();
    const std::int64_t downbeat = count + 4 * kBriskBeatFrames;
    const auto loudest = [&](int channel, std::int64_t from, std::int64_t to) {
        float peak = 0;
        for (std::int64_t frame = std::max<std::int64_t>(from, 0);
             frame < to && static_cast<std::size_t>(frame) < audio.samples.size() / 2; ++frame) {
            peak = std::max(peak, std::fabs(audio.samples[2 * static_cast<std::size_t>(frame) + channel]));
        }
        return peak;
    };
    for (int beat = 0; beat < 4; ++beat) {
        const std::int64_t at = count + beat * kBriskBeatFrames;
        EXPECT_GT(loudest(0, at, at + 480), 0.05f) << "count beat " << beat << " did not click";
    }
    EXPECT_LT(loudest(1, 0, downbeat - kPeriod), 1e-3f) << "the backing track was heard over the count";

    std::int64_t songClick = -1;
    for (std::int64_t frame = downbeat - kBriskBeatFrames / 4; frame < downbeat + kBriskBeatFrames / 4;
         ++frame) {
        if (frame >= 0 && std::fabs(audio.samples[2 * static_cast<std::size_t>(frame)]) > 1e-3f) {
            songClick = frame;
            break;
        }
    }
    const Continuity backing = continuityOf(audio, kClipFrames);
    std::printf(
        "pre-roll: the song's first click %lld frames and the backing's first sample %lld frames after "
        "one beat past the last count click\n",
        static_cast<long long>(songClick - downbeat), static_cast<long long>(backing.firstFrame - downbeat));
    ASSERT_GE(songClick, 0) << "the song's first click was not heard near its beat";
    EXPECT_LE(std::llabs(songClick - downbeat), kPeriod);
    EXPECT_LE(std::llabs(backing.firstFrame - downbeat), kPeriod);
    EXPECT_LE(backing.largestShift, kPeriod);
    // The count's cymbal is cut when the song's click takes over, half way through the last beat: after that,
    // nothing until the song.
    const std::int64_t quiet = count + 3 * kBriskBeatFrames + 3 * kBriskBeatFrames / 4;
    EXPECT_LT(loudest(0, quiet, songClick), 1e-3f) << "a click sounded between the count and the song";
}

// A count-in cue on beat 12 of a song whose own click is off: the cymbal counts beats 8 to 11 and is silent
// again on the downbeat.
TEST_F(TransportJack, InSongCountInSoundsFromItsFirstBeatAndNotOnTheDownbeat) {
    constexpr int kBeats = 16;
    constexpr std::size_t kClipFrames = 2 * kBriskBeatFrames;
    test_support::writeWav(store.file("counting").replace_extension(".bin"),
                           test_support::countingClip(kClipFrames), 2);
    PageFields fields;
    fields.bpm = 200;
    fields.lengthMs = kBeats * kBriskBeatMs;
    fields.metronomeVolume = 1.0;
    fields.cues = {
        test_support::backingCue("counting", 4 * kBriskBeatMs, 2 * kBriskBeatMs),
        Cue(CueData{
            .id = "ci", .timeMs = 12 * kBriskBeatMs, .kind = EventKind::countIn, .count = CountIn::four})};
    await(engine->route("metronome", AudioRoute{"", 0, 1}));
    await(engine->route("backing-1", AudioRoute{"", 1, 1}));
    ASSERT_NO_FATAL_FAILURE(recordOutputs(fields.lengthMs + 3000, 1));
    playThrough(fields);

    const ReceivedAudio audio = peer->receivedAudio();
    const Continuity backing = continuityOf(audio, kClipFrames);
    ASSERT_GE(backing.firstFrame, 0) << "the backing track's first sample was never heard";
    // The loudest click sample in the first 10 ms of the beat, and over the 100 ms before it.
    const auto loudest = [&](int beat, std::int64_t fromMs, std::int64_t toMs) {
        const std::int64_t at = backing.firstFrame + (beat - 4) * kBriskBeatFrames;
        float peak = 0;
        for (std::int64_t frame = at + fromMs * 48; frame < at + toMs * 48; ++frame) {
            if (frame >= 0 && static_cast<std::size_t>(frame) < audio.samples.size() / 2) {
                peak = std::max(peak, std::fabs(audio.samples[2 * static_cast<std::size_t>(frame)]));
            }
        }
        return peak;
    };
    std::printf("count-in: before beat 8 %.4f, beat 8 %.4f, beat 11 %.4f, downbeat 12 %.4f\n",
                loudest(8, -100, -2), loudest(8, 0, 10), loudest(11, 0, 10), loudest(12, 0, 10));
    EXPECT_LT(loudest(8, -100, -2), 1e-3f) << "the count-in began before its first beat";
    EXPECT_GT(loudest(8, 0, 10), 0.05f) << "the count-in's first click did not sound";
    EXPECT_GT(loudest(11, 0, 10), 0.05f) << "the count-in's last click did not sound";
    EXPECT_LT(loudest(12, 0, 10), 0.05f) << "a count-in click landed on the downbeat";
}

} // namespace
} // namespace vensara
