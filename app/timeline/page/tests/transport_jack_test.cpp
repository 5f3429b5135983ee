// The transport with the real engine controller, the engine on a JACK server's dummy driver and the MIDI
// output through JACK: what a performer hears and what a synth receives.
#include "audio_engine.h"
#include "audio_engine_link.h"
#include "jack_peer.h"
#include "jack_recording.h"
#include "midi_output.h"
#include "midi_output_link.h"
#include "run_until.h"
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
using test_support::follow;
using test_support::JackPeer;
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
        engine = std::make_unique<AudioEngine>(std::filesystem::path(VENSARA_JACK_ENGINE_FOLDER));
        const auto started = follow(engine->initialize());
        ASSERT_TRUE(runUntil([&] { return started->done; }, 10s));
        ASSERT_TRUE(engine->ready()) << engine->lastError().value_or("");
        midi = std::make_unique<MidiOutput>();
    }

    void TearDown() override {
        if (midi) {
            const auto disposed = follow(midi->dispose());
            EXPECT_TRUE(runUntil([&] { return disposed->done; }, 10s));
        }
        if (engine) {
            const auto closed = follow(engine->close());
            EXPECT_TRUE(runUntil([&] { return closed->done; }, 10s));
        }
        midi.reset();
        engine.reset();
        peer.reset();
    }

    std::optional<MidiEndpointInfo> receiver() {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            const auto listed = follow(midi->devices());
            if (!runUntil([&] { return listed->done; }, 10s) || !listed->value) {
                return std::nullopt;
            }
            for (const MidiEndpointInfo& device : *listed->value) {
                if (device.name == peer->receiverPort()) {
                    return device;
                }
            }
            runUntil([] { return false; }, 50ms);
        }
        return std::nullopt;
    }

    int m_argc = 1;
    char m_name[15] = "transport_jack";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    std::unique_ptr<JackPeer> peer;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<MidiOutput> midi;
};

TEST_F(TransportJack, SongPlaysItsMidiInOrderOnTimeAndItsClickOnTheBeatGrid) {
    const std::optional<MidiEndpointInfo> port = receiver();
    ASSERT_TRUE(port) << peer->receiverPort() << " was never listed";
    const auto selected = follow(midi->select(*port));
    ASSERT_TRUE(runUntil([&] { return selected->done; }, 10s));
    ASSERT_FALSE(selected->failure) << *selected->failure;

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
    RecordProperty("click_lead_ms", std::to_string(transport.clickLeadMs()));

    ASSERT_TRUE(peer->waitForMessages(expected.size(), 5s));
    const std::vector<ReceivedMessage> received = peer->received();
    std::vector<std::vector<std::uint8_t>> notes;
    std::vector<std::uint64_t> noteTimes;
    for (const ReceivedMessage& message : received) {
        if ((message.bytes[0] & 0xF0) == 0x90) {
            notes.push_back(message.bytes);
            noteTimes.push_back(message.at.microseconds);
        }
    }
    EXPECT_EQ(notes, expected);
    // A note sent at the wrong time would be off by hundreds of milliseconds; a busy machine makes single
    // ticks (and the dummy driver's cycles) late by tens, while the typical spacing stays within a tick and a
    // cycle.
    std::vector<double> spacingErrors;
    for (std::size_t i = 1; i < noteTimes.size(); ++i) {
        const double spacingMs = static_cast<double>(noteTimes[i] - noteTimes[i - 1]) / 1000.0;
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

} // namespace
} // namespace vensara
