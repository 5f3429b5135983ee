/*
 * Tests recording and input monitoring through the engine's C calls, with a fake that delivers
 * input samples by hand. A take goes from vn_record_start through deliverInput to vn_record_stop,
 * and the tests then read the written file back and compare its size or its bytes. Durations
 * follow from 48000 frames a second, so 4800 frames are 100 ms. Several tests follow a take that
 * could not be written: it stays in memory for a later stop until a cancel or a new start drops
 * it.
 */
#include "support/fake_audio.h"

#include "engine_state.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

// These are positions in the fixture's input list; index 0 is the mono "Mic", which is not the
// default.
constexpr int kDefaultInput = 1;
constexpr int kStereoInput = 2;

// A sine that advances 0.01 radians a sample. It first reaches its level near sample 157, so a
// shorter tone peaks lower.
std::vector<float> tone(std::size_t count, float level = 0.5f) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = level * static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
    }
    return samples;
}

// Reads a little-endian value whatever the machine's own order. The top byte is widened before its
// shift, because a byte of 128 or more shifted by 24 does not fit a signed int. The caller checks
// the length first.
std::uint32_t little32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint32_t little16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

class Recorder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vn_init(), 0); }

    // Declared in the fixture so that it exists before SetUp calls vn_init.
    FakeAudio m_audio{{{"Main", 2, true}}, {{"Mic", 1, false}, {"Line", 1, true}, {"Desk", 2, false}}};
    ScratchFolder m_folder;
};

TEST_F(Recorder, WritesATakeAsMonoFloatWav) {
    ASSERT_EQ(vn_record_start(""), 0);
    EXPECT_EQ(vn_record_running(), 1);
    // 5 is miniaudio's ma_format_f32, 32-bit float samples.
    EXPECT_EQ(vn_record_device_format(), 5);
    EXPECT_EQ(vn_record_device_channels(), 1);
    EXPECT_EQ(vn_record_device_rate(), 48000);
    EXPECT_EQ(vn_record_internal_format(), 5);
    EXPECT_EQ(vn_record_internal_channels(), 1);
    EXPECT_EQ(vn_record_internal_rate(), 48000);
    std::vector<float> input = tone(72000);
    m_audio.deliverInput(kDefaultInput, input);
    // 72000 frames / 48 frames a millisecond = 1500.
    EXPECT_EQ(vn_record_ms(), 1500);

    std::string path = m_folder.file("take.bin");
    ASSERT_EQ(vn_record_stop(path.c_str()), 1500);
    EXPECT_EQ(vn_record_running(), 0);
    // With the device stopped there is no format to report, and -1 says so.
    EXPECT_EQ(vn_record_device_format(), -1);
    EXPECT_EQ(vn_record_internal_rate(), -1);

    std::vector<unsigned char> file = readBytes(path);
    // A 44-byte header, then 72000 samples of four bytes.
    ASSERT_EQ(file.size(), 44u + 288000u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 - 8 + 288000 = 288036.
    EXPECT_EQ(little32(file, 4), 288036u);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(little32(file, 16), 16u);
    // Format tag 3 marks float samples; 1 would be integer PCM.
    EXPECT_EQ(little16(file, 20), 3u);
    EXPECT_EQ(little16(file, 22), 1u);
    EXPECT_EQ(little32(file, 24), 48000u);
    // Bytes a second: 48000 frames of one four-byte sample.
    EXPECT_EQ(little32(file, 28), 192000u);
    EXPECT_EQ(little16(file, 32), 4u);
    EXPECT_EQ(little16(file, 34), 32u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(little32(file, 40), 288000u);
    // Compared bit for bit: a mono float input reaches the file without conversion or gain.
    EXPECT_EQ(std::memcmp(file.data() + 44, input.data(), 288000), 0);

    // The last take still describes itself until the next start.
    EXPECT_EQ(vn_record_ms(), 1500);
    EXPECT_FLOAT_EQ(static_cast<float>(vn_record_peak()), 0.5f);
}

// The input opens at its own channel count; the take and the monitor hear the average of its channels.
TEST_F(Recorder, MixesAStereoInputDownToMono) {
    const std::string desk = FakeAudio::idText(false, kStereoInput);
    ASSERT_EQ(vn_monitor_start(desk.c_str()), 0);
    ASSERT_EQ(vn_record_start(desk.c_str()), 0);
    EXPECT_EQ(vn_record_device_channels(), 2);
    EXPECT_EQ(vn_record_internal_channels(), 2);
    std::vector<float> input;
    for (int frame = 0; frame < 240; ++frame) {
        // Two stereo frames a round, averaging 0.4 and -0.4. 240 rounds make 480 frames, or 10 ms.
        input.insert(input.end(), {0.2f, 0.6f, -0.9f, 0.1f});
    }
    m_audio.deliverInput(kStereoInput, input);
    // The level is taken after the mix: the loudest single channel is 0.9, but the loudest average
    // is 0.4.
    EXPECT_FLOAT_EQ(static_cast<float>(vn_input_level()), 0.4f);

    std::string path = m_folder.file("desk.wav");
    ASSERT_EQ(vn_record_stop(path.c_str()), 10);
    std::vector<unsigned char> file = readBytes(path);
    ASSERT_EQ(file.size(), 44u + 4u * 480u);
    EXPECT_EQ(little16(file, 22), 1u);
    std::vector<float> take(480);
    std::memcpy(take.data(), file.data() + 44, 4u * 480u);
    for (std::size_t i = 0; i < take.size(); ++i) {
        ASSERT_FLOAT_EQ(take[i], i % 2 == 0 ? 0.4f : -0.4f) << "sample " << i;
    }
}

TEST_F(Recorder, KeepsTheFirstThirtyOneSeconds) {
    ASSERT_EQ(vn_record_start(FakeAudio::idText(false, 0).c_str()), 0);
    // The take opened input 0, so samples sent to the default input must not reach it.
    m_audio.deliverInput(kDefaultInput, tone(48000));
    EXPECT_EQ(vn_record_ms(), 0) << "the chosen input, not the default";
    // 40 seconds arrive and 31 are kept: 31 * 48000 = 1,488,000 frames. The rest is dropped and
    // the stop still succeeds.
    m_audio.deliverInput(0, tone(40 * 48000));
    EXPECT_EQ(vn_record_ms(), 31000);
    EXPECT_EQ(vn_record_stop(m_folder.file("long.wav").c_str()), 31000);
    EXPECT_EQ(readBytes(m_folder.file("long.wav")).size(), 44u + 4u * 1'488'000u);
}

TEST_F(Recorder, EmptyOrMissingTakesFail) {
    EXPECT_EQ(vn_record_stop(m_folder.file("none.wav").c_str()), -1) << "nothing recording";
    EXPECT_EQ(vn_record_stop(nullptr), -1);
    ASSERT_EQ(vn_record_start(""), 0);
    EXPECT_EQ(vn_record_stop(m_folder.file("empty.wav").c_str()), -1) << "nothing delivered";
    EXPECT_TRUE(readBytes(m_folder.file("empty.wav")).empty());
    // The failed stop of an empty take must not block the next start.
    ASSERT_EQ(vn_record_start(""), 0);
    EXPECT_EQ(vn_record_stop(nullptr), -1) << "nothing delivered";
}

// A null path stops the device at once; the take waits for a stop that names its file.
TEST_F(Recorder, StopWithoutAPathKeepsTheTakeForTheNextStop) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(4800));
    EXPECT_EQ(vn_record_stop(nullptr), 100);
    EXPECT_EQ(vn_record_running(), 0);
    // The device is closed even though the take has not been written yet.
    EXPECT_EQ(m_audio.openCaptureDevices(kDefaultInput), 0);
    EXPECT_EQ(vn_record_stop(nullptr), 100) << "still kept";

    std::string path = m_folder.file("later.wav");
    EXPECT_EQ(vn_record_stop(path.c_str()), 100);
    EXPECT_EQ(readBytes(path).size(), 44u + 4u * 4800u);
    // A successful write uses the take up, so a second stop has nothing to write, while its length
    // can still be asked for.
    EXPECT_EQ(vn_record_stop(path.c_str()), -1) << "written once";
    EXPECT_EQ(vn_record_ms(), 100);
}

TEST_F(Recorder, PeaksLookAtTheWholeOrTheRecentTake) {
    EXPECT_EQ(vn_record_peak(), 0.0);
    EXPECT_EQ(vn_record_recent_peak(10), 0.0);
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, {0.9f, -0.2f, 0.1f, -0.3f});
    EXPECT_FLOAT_EQ(static_cast<float>(vn_record_peak()), 0.9f);
    // A count of zero still looks at one sample, the last, -0.3.
    EXPECT_FLOAT_EQ(static_cast<float>(vn_record_recent_peak(0)), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<float>(vn_record_recent_peak(2)), 0.3f);
    // The count is in frames: the last three leave out just the opening 0.9, and 100 reaches past
    // the start and takes in the whole take.
    EXPECT_FLOAT_EQ(static_cast<float>(vn_record_recent_peak(3)), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<float>(vn_record_recent_peak(100)), 0.9f);
}

// The refused start must neither clear the 100 ms already recorded nor open a second device.
TEST_F(Recorder, SecondStartLeavesTheRunningTakeAlone) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(4800));
    EXPECT_EQ(vn_record_start(""), -1);
    EXPECT_EQ(vn_record_ms(), 100);
    EXPECT_EQ(m_audio.openCaptureDevices(kDefaultInput), 1);
}

TEST_F(Recorder, CancelForgetsTheTake) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(4800));
    vn_record_cancel();
    EXPECT_EQ(vn_record_running(), 0);
    EXPECT_EQ(vn_record_ms(), 0);
    EXPECT_EQ(m_audio.openCaptureDevices(kDefaultInput), 0);
}

// The take has to keep its first half and go on receiving after the restart: 24000 + 24000 frames
// are 1000 ms.
TEST_F(Recorder, RestartAfterAnOutputGlitchKeepsRecording) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(24000));
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_EQ(vn_record_running(), 1);
    m_audio.deliverInput(kDefaultInput, tone(24000));
    EXPECT_EQ(vn_record_stop(m_folder.file("take.wav").c_str()), 1000);
}

TEST_F(Recorder, ShutdownCancelsTheTake) {
    ASSERT_EQ(vn_record_start(""), 0);
    vn_shutdown();
    EXPECT_EQ(vn_record_running(), 0);
    EXPECT_EQ(m_audio.openCaptureDevices(kDefaultInput), 0);
}

// Tries two failures in a row, a missing parent folder and a folder standing at the file's own
// path. The second attempt also shows that the first left the take in place.
TEST_F(Recorder, FileThatCannotBeCreatedFailsAndKeepsTheTakeForALaterStop) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(4800));
    std::string folderInItsPlace = m_folder.file("taken.wav");
    // Going through u8string marks the name as UTF-8; a plain string would be read in the
    // platform's narrow encoding, which on Windows may differ.
    std::filesystem::create_directory(std::u8string(folderInItsPlace.begin(), folderInItsPlace.end()));
    for (const std::string& path : {m_folder.file("no such folder/take.wav"), folderInItsPlace}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(vn_record_stop(path.c_str()), MA_ACCESS_DENIED);
        EXPECT_EQ(vn_record_running(), 0);
        EXPECT_EQ(vn_record_ms(), 100);
    }
    EXPECT_EQ(vn_record_stop(m_folder.file("take.wav").c_str()), 100);
    EXPECT_EQ(readBytes(m_folder.file("take.wav")).size(), 44u + 4u * 4800u);
}

// Only a cancel or the next take lets go of a take that was not written.
TEST_F(Recorder, CancelOrANewTakeDropsATakeThatWasNotWritten) {
    const std::string unwritable = m_folder.file("no such folder/take.wav");
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(4800));
    // Results below -1 are write errors that keep the take, whereas -1 means there is no take to
    // write.
    ASSERT_LT(vn_record_stop(unwritable.c_str()), -1);
    vn_record_cancel();
    EXPECT_EQ(vn_record_ms(), 0);
    EXPECT_EQ(vn_record_stop(m_folder.file("cancelled.wav").c_str()), -1);

    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(4800));
    ASSERT_LT(vn_record_stop(unwritable.c_str()), -1);
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(2400));
    // 2400 frames are 50 ms; 150 would mean that the unwritten take had been joined to the new
    // one.
    EXPECT_EQ(vn_record_stop(m_folder.file("second.wav").c_str()), 50) << "the new take alone";
}

#if !defined(_WIN32)
TEST_F(Recorder, FullDiskLeavesNoFileAndALaterStopWritesTheTake) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(48000));
    // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    // By default this signal ends the process. Ignoring it lets the write return an error instead.
    sigaction(SIGXFSZ, &ignore, &saved);
    rlimit savedLimit{};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    rlimit tight = savedLimit;
    // 65536 bytes are fewer than the 192044 the take needs, so the write fails partway. Lowering
    // just the soft limit allows it to be raised again afterwards.
    tight.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::string path = m_folder.file("full.wav");
    int32_t result = vn_record_stop(path.c_str());
    // The limit and the signal action hold for the whole process, so both are put back before the
    // checks, which may themselves have output to write.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_EQ(result, MA_NO_SPACE);
    EXPECT_TRUE(readBytes(path).empty()) << "no short file claims to be the take";
    EXPECT_EQ(vn_record_ms(), 1000) << "the take is still in memory";
    EXPECT_EQ(vn_record_running(), 0);

    // Once there is room again, the next stop writes it.
    EXPECT_EQ(vn_record_stop(path.c_str()), 1000);
    EXPECT_EQ(readBytes(path).size(), 44u + 4u * 48000u);
}
#endif

// The name mixes a dash, umlauts and a Chinese character, so it survives only if the path is taken
// as UTF-8 throughout.
TEST_F(Recorder, WritesToNonAsciiPaths) {
    ASSERT_EQ(vn_record_start(""), 0);
    m_audio.deliverInput(kDefaultInput, tone(480));
    std::string path = m_folder.file("Aufnahme – Grüße 曲.wav");
    ASSERT_EQ(vn_record_stop(path.c_str()), 10);
    EXPECT_EQ(readBytes(path).size(), 44u + 4u * 480u);
}

TEST_F(Recorder, FailsWithoutTheLibraryOrTheDevice) {
    // An id of the right form that matches no device must fail instead of falling back to the
    // default input.
    EXPECT_EQ(vn_record_start(std::string(512, 'f').c_str()), -1) << "a well-formed id of no device";
    EXPECT_EQ(vn_record_running(), 0);
    vn_shutdown();
    EXPECT_EQ(vn_record_start(""), -1);
    EXPECT_EQ(vn_monitor_start(""), -1);
}

TEST_F(Recorder, MonitorMeasuresTheInputLevel) {
    EXPECT_EQ(vn_monitor_running(), 0);
    // Text that is not an id at all selects the default input, as the delivery below shows.
    ASSERT_EQ(vn_monitor_start("not an id"), 0);
    EXPECT_EQ(vn_monitor_running(), 1);
    m_audio.deliverInput(kDefaultInput, {0.1f, -0.7f, 0.2f});
    EXPECT_FLOAT_EQ(static_cast<float>(vn_input_level()), 0.7f);
    // Reading the level resets it: it is the peak since the previous read, and nothing has arrived
    // in between.
    EXPECT_EQ(vn_input_level(), 0.0);

    ASSERT_EQ(vn_record_start(""), 0) << "monitor and take share the input";
    m_audio.deliverInput(kDefaultInput, {0.4f});
    EXPECT_FLOAT_EQ(static_cast<float>(vn_input_level()), 0.4f);
    // One frame is about 0.02 ms, which rounds down to zero.
    EXPECT_EQ(vn_record_ms(), 0);

    // Starting the monitor again moves it to another input while the take keeps its own device
    // open.
    ASSERT_EQ(vn_monitor_start(FakeAudio::idText(false, 0).c_str()), 0);
    EXPECT_EQ(m_audio.openCaptureDevices(0), 1);
    EXPECT_EQ(m_audio.openCaptureDevices(kDefaultInput), 1) << "only the take is left there";
    // A restart ends the monitor, unlike a running take, so a caller that wants it back has to
    // start it again.
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_EQ(vn_monitor_running(), 0);
    EXPECT_EQ(m_audio.openCaptureDevices(0), 0);
    // Stopping a monitor that is no longer running is allowed and leaves the level at zero.
    vn_monitor_stop();
    EXPECT_EQ(vn_input_level(), 0.0);
}

} // namespace
