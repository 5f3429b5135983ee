// The engine on real device threads: miniaudio's null back end, and a JACK server on its dummy driver whose
// output jack_rec records.
#include "support/fake_audio.h"

#include "backend.h"
#include "engine_state.h"
#include "jack_recording.h"
#include "jack_server_files.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace vensara::audio;
using namespace vensara::audio::testing;

// libjack keeps a few small allocations for the life of the process; they are not the engine's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjack.so\n";
}

namespace {

class BackendScope {
public:
    explicit BackendScope(ma_backend backend) { chooseBackends(&backend, 1, nullptr); }
    ~BackendScope() {
        vn_shutdown();
        chooseBackends(nullptr, 0, nullptr);
    }
};

TEST(NullBackend, PlaysScheduledClipsOnTheDeviceThread) {
    BackendScope scope(ma_backend_null);
    ScratchFolder folder;
    writeFloatWav(folder.file("a.wav"), std::vector<float>(2 * 48000, 0.5f), 2);
    ASSERT_EQ(vn_init(), 0);
    ASSERT_EQ(vn_outputs_running(), 1);
    ASSERT_EQ(vn_load("a", folder.file("a.wav").c_str()), 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(vn_start(0.0), 0);
        vn_settings(240.0, 1, 4, 4, 0.5f);
        ASSERT_EQ(vn_schedule("a", "audio-1", 0.0, 0.0, 0.0, 0.1), 0);
        ASSERT_EQ(vn_schedule("a", "audio-2", 0.05, 0.0, 0.0, 0.1), 0);
        std::this_thread::sleep_for(300ms);
        EXPECT_GT(vn_position(), 0.1);
        EXPECT_GT(vn_output_level(), 0.4);
        EXPECT_EQ(vn_voice_count(), 0) << "both voices played out";
        ASSERT_EQ(vn_preview("a"), 0);
        ASSERT_EQ(vn_lane_route("audio-1", "", 1, 1), 0);
        vn_stop();
    }
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_EQ(vn_outputs_running(), 1);
}

class JackServer {
public:
    JackServer() {
        m_name = "vensara_audio_test_" + std::to_string(getpid());
        removeDeadTestServers();
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        // Kept loaded after the engine's context lets it go, so that its own allocations stay attributable.
        dlopen("libjack.so.0", RTLD_NOW | RTLD_NODELETE);
        m_pid = spawn(
            {"jackd", "--no-realtime", "--silent", "-n", m_name, "-d", "dummy", "-r", "48000", "-p", "256"});
        if (m_pid > 0) {
            pid_t waiter = spawn({"jack_wait", "-s", m_name, "-w", "-t", "10"});
            m_running = waiter > 0 && waitFor(waiter) == 0;
        }
    }
    ~JackServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitFor(m_pid);
            removeJackServerFiles(m_name, m_pid);
        }
    }
    bool running() const { return m_running; }

private:
    std::string m_name;
    pid_t m_pid = -1;
    bool m_running = false;
};

TEST(Jack, RecordedOnsetsFallWhereTheScheduleSays) {
    JackServer server;
    if (!server.running()) {
        GTEST_SKIP() << "a JACK server on its dummy driver could not be started (package jackd2)";
    }
    BackendScope scope(ma_backend_jack);
    ScratchFolder folder;
    std::vector<float> burst(2 * 4800, 0.0f);
    for (std::size_t i = 0; i < burst.size(); ++i) {
        burst[i] = 0.8f;
    }
    writeFloatWav(folder.file("burst.wav"), burst, 2);
    ASSERT_EQ(vn_init(), 0);
    ASSERT_EQ(vn_outputs_running(), 1);
    ASSERT_EQ(vn_load("burst", folder.file("burst.wav").c_str()), 0);
    vn_settings(120.0, 1, 4, 4, 1.0f);
    ASSERT_EQ(vn_metronome_route("", 0, 1), 0);       // the click alone on the left channel
    ASSERT_EQ(vn_lane_route("audio-1", "", 1, 1), 0); // the clip alone on the right

    // jack_rec drops whole cycles when this machine is busy (a gap shows as beats closer than 24000 frames):
    // such a take says nothing about the engine and is taken again.
    std::vector<std::int64_t> clicks;
    std::vector<std::int64_t> clips;
    bool evenBeats = false;
    for (int take = 0; take < 4 && !evenBeats; ++take) {
        std::string recording = folder.file("recording" + std::to_string(take) + ".wav");
        pid_t recorder = startRecorder(recording, 3, 32);
        ASSERT_GT(recorder, 0);
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(vn_start(0.0), 0);
        // The clip at 0.75 s and 1.5 s: between beats, and on the fourth beat.
        ASSERT_EQ(vn_schedule("burst", "audio-1", 0.75, 0.0, 0.0, 0.0), 0);
        ASSERT_EQ(vn_schedule("burst", "audio-1", 1.5, 0.0, 0.0, 0.0), 0);
        ASSERT_EQ(waitFor(recorder), 0);
        vn_stop();

        ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 2, 48000);
        ma_decoder decoder;
        ASSERT_EQ(ma_decoder_init_file(recording.c_str(), &config, &decoder), MA_SUCCESS);
        std::vector<float> frames(2 * 4 * 48000);
        ma_uint64 read = 0;
        ma_decoder_read_pcm_frames(&decoder, frames.data(), 4 * 48000, &read);
        ma_decoder_uninit(&decoder);
        frames.resize(read * 2);
        clicks = onsets(frames, 2, 0, 4800, 1e-4f);
        clips = onsets(frames, 2, 1, 4800, 1e-4f);
        evenBeats = clicks.size() >= 4;
        for (std::size_t beat = 1; evenBeats && beat < 4; ++beat) {
            evenBeats = clicks[beat] - clicks[0] == static_cast<std::int64_t>(beat) * 24000;
        }
    }
    ASSERT_TRUE(evenBeats) << "every take lost cycles";
    ASSERT_EQ(clips.size(), 2u);
    // A beep's first sample (phase 0) is silent: it is heard from the frame after its beat.
    std::int64_t start = clicks[0] - 1;
    EXPECT_NEAR(static_cast<double>(clips[0] - start), 36000.0, 1.0);
    EXPECT_NEAR(static_cast<double>(clips[1] - start), 72000.0, 1.0);
}

// The server's capture ports are mixed down to the one channel a take keeps.
TEST(Jack, RecordsAMonoTakeBesideTheInputMonitor) {
    JackServer server;
    if (!server.running()) {
        GTEST_SKIP() << "a JACK server on its dummy driver could not be started (package jackd2)";
    }
    BackendScope scope(ma_backend_jack);
    ScratchFolder folder;
    ASSERT_EQ(vn_init(), 0);
    ASSERT_EQ(vn_monitor_start(""), 0);
    ASSERT_EQ(vn_record_start(""), 0);
    EXPECT_EQ(vn_record_device_channels(), vn_record_internal_channels());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(vn_monitor_running(), 1);
    std::string path = folder.file("take.wav");
    ASSERT_GT(vn_record_stop(path.c_str()), 0);
    vn_monitor_stop();

    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    ma_decoder decoder;
    ASSERT_EQ(ma_decoder_init_file(path.c_str(), &config, &decoder), MA_SUCCESS);
    ma_uint64 frames = 0;
    ma_decoder_get_length_in_pcm_frames(&decoder, &frames);
    EXPECT_EQ(decoder.outputChannels, 1u);
    EXPECT_EQ(decoder.outputSampleRate, 48000u);
    EXPECT_GT(frames, 0u);
    ma_decoder_uninit(&decoder);
}

} // namespace
