/*
 * Checks the engine's device lists and back-end choice against a fake that supplies the devices.
 * The Devices tests build a fake with 70 outputs and two inputs, call vn_init in SetUp, and fill
 * the lists with vn_refresh_devices before reading them. In the list calls a first argument of 1
 * means outputs and 0 means inputs. The last test brings its own fake without outputs and reads
 * the chosen back end from the engine's state.
 */
#include "support/fake_audio.h"

#include "engine_state.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

// Seventy entries overrun the limit of 64. Index 2 is the default, index 3 has six channels and
// index 4 has one, so each can be told from its two-channel neighbours.
std::vector<FakeDeviceSetup> manyOutputs() {
    std::vector<FakeDeviceSetup> list;
    for (int i = 0; i < 70; ++i) {
        list.push_back(
            {"Output " + std::to_string(i), static_cast<ma_uint32>(i == 3 ? 6 : (i == 4 ? 1 : 2)), i == 2});
    }
    // A name of 300 bytes whose 255-byte cut would split a three-byte character.
    list[5].name = std::string(254, 'a') + "€" + std::string(43, 'b');
    return list;
}

class Devices : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vn_init(), 0); }
    // Built with the fixture, before SetUp runs, so vn_init already meets the fake's devices.
    FakeAudio m_audio{manyOutputs(), {{"Mic", 1, false}, {"Line", 1, true}}};
};

TEST_F(Devices, ListsAtMostSixtyFourOfEachKind) {
    EXPECT_EQ(vn_device_count(1), 0) << "empty until refreshed";
    ASSERT_EQ(vn_refresh_devices(), 0);
    EXPECT_EQ(vn_device_count(1), 64);
    EXPECT_EQ(vn_device_count(0), 2);
    EXPECT_STREQ(vn_device_name(1, 0), "Output 0");
    EXPECT_STREQ(vn_device_name(0, 1), "Line");
    EXPECT_EQ(vn_device_is_default(1, 2), 1);
    EXPECT_EQ(vn_device_is_default(1, 0), 0);
    EXPECT_EQ(vn_device_is_default(0, 1), 1);
    EXPECT_EQ(vn_device_id(1, 3), FakeAudio::idText(true, 3));
    EXPECT_EQ(vn_device_id(0, 0), FakeAudio::idText(false, 0));
}

TEST_F(Devices, IdsAreLowerCaseHexadecimalAndOpenTheirDevice) {
    ASSERT_EQ(vn_refresh_devices(), 0);
    std::string id = vn_device_id(1, 3);
    // Two digits for a byte: the id spells out 256 bytes.
    ASSERT_EQ(id.size(), 512u);
    for (char c : id) {
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << c;
    }
    std::string upper = id;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Upper-case digits must find the same device. Only index 3 has six channels, so the channel
    // count below shows which one was opened.
    ASSERT_EQ(vn_lane_route("audio-1", upper.c_str(), 0, 2), 0);
    EXPECT_EQ(engineState().outputs[1].channels, 6u) << "the six-channel device was opened";
}

TEST_F(Devices, BadIndexesAnswerEmpty) {
    ASSERT_EQ(vn_refresh_devices(), 0);
    // 64 is the first index past the limit, although the fake has devices up to 69.
    for (int index : {-1, 64, 1000}) {
        EXPECT_STREQ(vn_device_id(1, index), "");
        EXPECT_STREQ(vn_device_name(1, index), "");
        EXPECT_EQ(vn_device_is_default(1, index), 0);
        EXPECT_EQ(vn_device_channels(index), 0);
    }
    EXPECT_STREQ(vn_device_id(0, 2), "");
}

TEST_F(Devices, ChannelsAreAtLeastTwo) {
    ASSERT_EQ(vn_refresh_devices(), 0);
    EXPECT_EQ(vn_device_channels(3), 6);
    EXPECT_EQ(vn_device_channels(4), 2);
    EXPECT_EQ(vn_device_channels(0), 2);
}

TEST_F(Devices, LongNamesAreCutOnACharacterBoundary) {
    ASSERT_EQ(vn_refresh_devices(), 0);
    // The three-byte character fills bytes 254 to 256, so a cut at 255 would keep one byte of it;
    // the whole character goes and 254 remain.
    EXPECT_EQ(std::string(vn_device_name(1, 5)), std::string(254, 'a'));
}

TEST_F(Devices, ListOutlivesARestartAndFailsWhenNotInitialised) {
    ASSERT_EQ(vn_refresh_devices(), 0);
    const char* id = vn_device_id(1, 3);
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_STREQ(vn_device_id(1, 3), id) << "copies, not the released context's records";
    EXPECT_EQ(vn_device_channels(3), 6);
    vn_shutdown();
    // After shutdown the answer drops from six to the minimum of two, and the failed refresh then
    // empties the list.
    EXPECT_EQ(vn_device_channels(3), 2);
    EXPECT_EQ(vn_refresh_devices(), -1);
    EXPECT_EQ(vn_device_count(1), 0);
}

// A back end that starts but has no output to open (ALSA without a card, or with a JACK server holding it)
// must leave the outputs to the next back end of the order, for the shared context and its inputs alike.
TEST(BackendOrder, TheFirstBackEndWithAnOutputRunsTheEngine) {
    FakeAudio audio{{}, {{"Mic", 1, true}}};
    ASSERT_EQ(vn_init(), -1) << "no back end after the fake yet";
    EXPECT_EQ(engineState().context.backend, ma_backend_custom) << "kept for its device lists";
    audio.thenOffer(ma_backend_null);
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_EQ(engineState().context.backend, ma_backend_null);
    vn_shutdown();
    ASSERT_EQ(vn_init(), 0);
    EXPECT_EQ(engineState().context.backend, ma_backend_null);
    ASSERT_EQ(vn_monitor_start(""), 0);
    // The fake does have a microphone, so zero open devices there shows that the monitor followed
    // the outputs.
    EXPECT_EQ(audio.openCaptureDevices(0), 0) << "the input opens where the outputs run";
}

} // namespace
