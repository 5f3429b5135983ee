// The deliverable itself, loaded at run time as the application loads it, on a real ALSA device: a HOME of
// the test's own whose .asoundrc makes the default PCM ALSA's null device, which takes what is played and
// discards it. With no pulse server reachable, miniaudio's default back-end order lands on ALSA.
#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// libpulse keeps a few allocations for the life of the process after its failed connection; they are not
// the engine's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}

namespace {

class TestHome {
public:
    TestHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vensara-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no scratch folder");
        }
        m_path = pattern;
        std::ofstream(m_path / ".asoundrc") << "pcm.!default { type null }\n";
    }
    ~TestHome() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A 48000 Hz stereo 32-bit float WAV file holding `frames` frames of `value`.
void writeConstantWav(const std::filesystem::path& path, std::uint32_t frames, float value) {
    std::vector<float> samples(2 * static_cast<std::size_t>(frames), value);
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    put32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(3); // IEEE float
    put16(2);
    put32(48000);
    put32(48000 * 8);
    put16(8);
    put16(32);
    out.write("data", 4);
    put32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// The library and the exports this test uses, looked up by name as the application's binding does.
class ShippedLibrary {
public:
    ShippedLibrary() {
        // Kept loaded after the engine's context lets it go, so that its own allocations stay attributable.
        dlopen("libpulse.so.0", RTLD_NOW | RTLD_NODELETE);
        m_handle = dlopen(VENSARA_AUDIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            m_missing = dlerror();
            return;
        }
        find(init, "vn_init");
        find(outputsRunning, "vn_outputs_running");
        find(load, "vn_load");
        find(start, "vn_start");
        find(schedule, "vn_schedule");
        find(position, "vn_position");
        find(outputLevel, "vn_output_level");
        find(voiceCount, "vn_voice_count");
        find(stop, "vn_stop");
        find(shutdown, "vn_shutdown");
    }
    ~ShippedLibrary() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    ShippedLibrary(const ShippedLibrary&) = delete;
    ShippedLibrary& operator=(const ShippedLibrary&) = delete;

    // What could not be loaded or found; empty when everything is there.
    const std::string& missing() const { return m_missing; }

    decltype(&vn_init) init = nullptr;
    decltype(&vn_outputs_running) outputsRunning = nullptr;
    decltype(&vn_load) load = nullptr;
    decltype(&vn_start) start = nullptr;
    decltype(&vn_schedule) schedule = nullptr;
    decltype(&vn_position) position = nullptr;
    decltype(&vn_output_level) outputLevel = nullptr;
    decltype(&vn_voice_count) voiceCount = nullptr;
    decltype(&vn_stop) stop = nullptr;
    decltype(&vn_shutdown) shutdown = nullptr;

private:
    template <typename Function> void find(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(m_handle, name));
        if (function == nullptr) {
            m_missing += std::string(m_missing.empty() ? "" : ", ") + name;
        }
    }

    void* m_handle = nullptr;
    std::string m_missing;
};

TEST(ShippedLibrary, PlaysAScheduledClipOnAlsasNullDevice) {
    TestHome home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("PULSE_SERVER", (home.path() / "no-pulse-server").c_str(), 1);
    writeConstantWav(home.path() / "clip.wav", 12000, 0.5f);

    ShippedLibrary vn;
    ASSERT_EQ(vn.missing(), "");

    ASSERT_EQ(vn.init(), 0) << "no output device came up on ALSA's null device";
    ASSERT_EQ(vn.outputsRunning(), 1);
    ASSERT_EQ(vn.load("clip", (home.path() / "clip.wav").c_str()), 0);
    ASSERT_EQ(vn.start(0.0), 0);

    // The null device takes samples as fast as they are made, so the output's clock runs far ahead of the
    // wall clock. The clip goes where the transport will be 50 ms of wall time from now at the pace just
    // measured, and at least half a second ahead should the device ever keep real time.
    double first = vn.position();
    std::this_thread::sleep_for(50ms);
    double pace = (vn.position() - first) / 0.05;
    ASSERT_GT(pace, 0.0) << "the transport keeps time on the device's clock";
    double at = vn.position() + std::max(0.5, pace * 0.05);
    ASSERT_EQ(vn.schedule("clip", "audio-1", at, 0.0, 0.0, 0.0), 0);

    double level = 0.0;
    bool playedOut = false;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!playedOut && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        level = std::max(level, vn.outputLevel());
        playedOut = vn.position() > at + 0.25 && vn.voiceCount() == 0;
    }
    EXPECT_TRUE(playedOut) << "position " << vn.position() << ", clip at " << at << ", voices "
                           << vn.voiceCount();
    EXPECT_GT(level, 0.4) << "the clip reached the output's meter";

    vn.stop();
    vn.shutdown();
    EXPECT_EQ(vn.outputsRunning(), 0);
}

} // namespace
