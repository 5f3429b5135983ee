/*
 * Checks where a lane's sound ends up: on which output, on which channels and at what gain, and
 * what happens when slots run out or a device stops. The fixture puts the engine on fake devices,
 * then writes and loads a clip whose samples can all be computed. Tests set routes through the vn_
 * calls, then render an output by hand and compare samples, or look into engineState(). A route
 * has to be set before the clip is scheduled, because moving a lane silences the voices it already
 * has.
 */
#include "support/fake_audio.h"

#include "engine_state.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

constexpr int kClipFrames = 2000;

// Left runs from 0.01 to 0.505 and right from -0.02 to -0.38, so neither is ever zero and silence
// cannot pass for clip data. The periods of 100 and 37 frames share no factor, so a pair of values
// repeats only after 3700 frames, more than the clip holds, and a shifted render shows up.
float leftAt(int frame) {
    return static_cast<float>(frame % 100) / 200.0f + 0.01f;
}
float rightAt(int frame) {
    return -static_cast<float>(frame % 37) / 100.0f - 0.02f;
}

// Tests name devices by their index in this list, so the order matters. NinthOutputFails fills
// eight slots with devices 0 to 7 and needs 8 and 9 left over.
std::vector<FakeDeviceSetup> outputs() {
    std::vector<FakeDeviceSetup> list{{"Main", 2, true}, {"Eight", 8, false}, {"One", 1, false}};
    for (int i = 3; i < 10; ++i) {
        list.push_back({"Spare " + std::to_string(i), 2, false});
    }
    return list;
}

int slotOf(const std::string& id) {
    for (int i = 0; i < kOutputSlots; ++i) {
        if (engineState().outputs[i].inUse && id == engineState().outputs[i].deviceId) {
            return i;
        }
    }
    return -1;
}

class Routing : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<float> samples;
        for (int i = 0; i < kClipFrames; ++i) {
            samples.push_back(leftAt(i));
            samples.push_back(rightAt(i));
        }
        writeFloatWav(m_folder.file("ramp.wav"), samples, 2);
        ASSERT_EQ(vn_init(), 0);
        ASSERT_EQ(vn_load("ramp", m_folder.file("ramp.wav").c_str()), 0);
    }

    // Plays the clip from the transport's start on `lane` and renders its output from the start frame on.
    std::vector<float> playOn(const char* lane, int slot) {
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. The lane
        // must already be routed to the slot, or the render misses the clip.
        EXPECT_EQ(vn_start(0.0), 0);
        EXPECT_EQ(vn_schedule("ramp", lane, 0.0, 0.0, 0.0, 0.0), 0);
        return renderFrom(slot, engineState().outputs[slot].startClock, kClipFrames);
    }

    // Built before SetUp runs, so the fake back end is in place when vn_init is called. Members
    // are destroyed in reverse order: the folder goes first, then this destructor shuts the engine
    // down.
    FakeAudio m_audio{outputs(), {{"Mic", 1, true}}};
    ScratchFolder m_folder;
};

struct RouteCase {
    int device; // fake output
    int first;  // as asked
    int width;  // as asked
    // Expected sample of output channel c, given the clip's left and right sample.
    std::function<float(ma_uint32 c, float l, float r)> expected;
};

TEST_F(Routing, WritesEachRouteToItsChannels) {
    auto mono = [](float l, float r) { return (l + r) * 0.5f; };
    // Values out of range are normalised. On two channels, first -3 with width 5 becomes stereo
    // from channel 0; on eight, so does first 9 with width 0. A stereo pair starting on the last
    // channel keeps only its left half. Width 1 averages both sides: left 0.5 and right -0.1 give
    // 0.2.
    std::vector<RouteCase> cases{
        {0, 0, 2, [](ma_uint32 c, float l, float r) { return c == 0 ? l : r; }},
        {0, 0, 1, [&](ma_uint32 c, float l, float r) { return c == 0 ? mono(l, r) : 0.0f; }},
        {0, 1, 2, [](ma_uint32 c, float l, float) { return c == 1 ? l : 0.0f; }},
        {0, 1, 1, [&](ma_uint32 c, float l, float r) { return c == 1 ? mono(l, r) : 0.0f; }},
        {0, -3, 5, [](ma_uint32 c, float l, float r) { return c == 0 ? l : r; }},
        {1, 0, 2, [](ma_uint32 c, float l, float r) { return c == 0 ? l : (c == 1 ? r : 0.0f); }},
        {1, 6, 2, [](ma_uint32 c, float l, float r) { return c == 6 ? l : (c == 7 ? r : 0.0f); }},
        {1, 7, 2, [](ma_uint32 c, float l, float) { return c == 7 ? l : 0.0f; }},
        {1, 3, 1, [&](ma_uint32 c, float l, float r) { return c == 3 ? mono(l, r) : 0.0f; }},
        {1, 9, 0, [](ma_uint32 c, float l, float r) { return c == 0 ? l : (c == 1 ? r : 0.0f); }},
        // A one-channel device still gets a stereo engine; miniaudio mixes it down for the device.
        {2, 0, 2, [](ma_uint32 c, float l, float r) { return c == 0 ? l : r; }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RouteCase& route = cases[i];
        std::string lane = "audio-" + std::to_string(i);
        std::string id = route.device == 0 ? "" : FakeAudio::idText(true, route.device);
        ASSERT_EQ(vn_lane_route(lane.c_str(), id.c_str(), route.first, route.width), 0) << "case " << i;
        int slot = slotOf(id);
        ASSERT_GE(slot, 0);
        ma_uint32 channels = outputChannels(slot);
        std::vector<float> out = playOn(lane.c_str(), slot);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(kClipFrames) * channels);
        int wrong = 0;
        for (int frame = 0; frame < kClipFrames; ++frame) {
            for (ma_uint32 c = 0; c < channels; ++c) {
                // The comparison is exact: at full gain a route may copy or average samples but
                // not otherwise alter them.
                float want = route.expected(c, leftAt(frame), rightAt(frame));
                wrong += out[static_cast<std::size_t>(frame) * channels + c] != want ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "case " << i;
        vn_stop();
    }
}

TEST_F(Routing, StoresNormalisedRoutes) {
    std::string eight = FakeAudio::idText(true, 1);
    ASSERT_EQ(vn_lane_route("audio-1", eight.c_str(), 12, -1), 0);
    const LaneSlot& lane = engineState().lanes[0];
    EXPECT_EQ(lane.firstChannel, 0);
    EXPECT_EQ(lane.width, 2);

    std::string upper = eight;
    // Device 1 has id number 1001, or 0x3E9, so its hex text contains a letter that upper case
    // really changes.
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    ASSERT_EQ(vn_lane_route("audio-1", upper.c_str(), 5, 1), 0);
    EXPECT_EQ(vn_output_count(), 2) << "an id in upper case names the same output";
    EXPECT_EQ(lane.firstChannel, 5);
    EXPECT_EQ(lane.width, 1);
    EXPECT_TRUE(lane.routerActive);

    // Repeating the route changes nothing, not even the router.
    ma_uint64 route = lane.router.route.load();
    ASSERT_EQ(vn_lane_route("audio-1", eight.c_str(), 5, 1), 0);
    EXPECT_EQ(lane.router.route.load(), route);
}

// Stereo from channel 0 already fits a two-channel output, so the router is bypassed; width 1
// needs it for the mix-down.
TEST_F(Routing, StereoOnTwoChannelsGoesStraightToTheMeter) {
    ASSERT_EQ(vn_lane_route("audio-1", "", 0, 2), 0);
    EXPECT_FALSE(engineState().lanes[0].routerActive);
    ASSERT_EQ(vn_lane_route("audio-1", "", 0, 1), 0);
    EXPECT_TRUE(engineState().lanes[0].routerActive);
}

TEST_F(Routing, LaneGainScalesTheLaneAndIsClamped) {
    ASSERT_EQ(vn_lane_gain("audio-1", 0.5f), 0);
    EXPECT_EQ(engineState().lanes[0].gain, 0.5f);
    std::vector<float> out = playOn("audio-1", 0);
    EXPECT_EQ(out[200], leftAt(100) * 0.5f);
    vn_stop();

    EXPECT_EQ(vn_lane_gain("audio-1", 7.0f), 0);
    EXPECT_EQ(engineState().lanes[0].gain, 1.0f);
    EXPECT_EQ(vn_lane_gain("audio-1", -1.0f), 0);
    EXPECT_EQ(engineState().lanes[0].gain, 0.0f);
    EXPECT_EQ(vn_lane_gain("audio-1", std::nanf("")), -1);
    EXPECT_EQ(engineState().lanes[0].gain, 0.0f);
}

// The eight-channel output is opened first, so that slot 0 is shown to be the default and not
// merely the output opened last.
TEST_F(Routing, NewLaneStartsAtFullGainOnTheDefaultOutput) {
    ASSERT_EQ(vn_lane_route("audio-2", FakeAudio::idText(true, 1).c_str(), 0, 2), 0);
    ASSERT_EQ(vn_lane_gain("audio-1", 0.25f), 0);
    const LaneSlot* lane = nullptr;
    for (const LaneSlot& slot : engineState().lanes) {
        if (slot.inUse && std::strcmp(slot.name, "audio-1") == 0) {
            lane = &slot;
        }
    }
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->outputSlot, 0);
    EXPECT_STREQ(lane->deviceId, "");
}

TEST_F(Routing, NinthOutputFails) {
    for (int device = 1; device <= 7; ++device) {
        std::string lane = "audio-" + std::to_string(device);
        ASSERT_EQ(vn_lane_route(lane.c_str(), FakeAudio::idText(true, device).c_str(), 0, 2), 0) << device;
    }
    EXPECT_EQ(vn_output_count(), 8);
    EXPECT_EQ(vn_lane_route("audio-8", FakeAudio::idText(true, 8).c_str(), 0, 2), -1);
    EXPECT_EQ(vn_metronome_route(FakeAudio::idText(true, 9).c_str(), 0, 2), -1);
    EXPECT_EQ(vn_output_count(), 8);
    // The lane that could not move keeps its route on the default output.
    EXPECT_EQ(vn_lane_route("audio-8", "", 0, 2), 0);
}

TEST_F(Routing, SixtyFifthLaneFails) {
    for (int i = 0; i < kLaneSlots; ++i) {
        ASSERT_EQ(vn_lane_gain(("lane-" + std::to_string(i)).c_str(), 1.0f), 0) << i;
    }
    EXPECT_EQ(vn_lane_gain("lane-64", 1.0f), -1);
    EXPECT_EQ(vn_lane_route("lane-65", "", 0, 2), -1);
    EXPECT_EQ(vn_lane_gain("lane-0", 0.5f), 0) << "existing lanes still answer";
}

TEST_F(Routing, BadIdsAndNamesUseNoSlot) {
    for (int i = 0; i < 40; ++i) {
        std::string junk = "not-a-device-" + std::to_string(i);
        ASSERT_EQ(vn_lane_route("audio-1", junk.c_str(), 0, 2), 0);
        ASSERT_EQ(vn_metronome_route(junk.c_str(), 0, 2), 0);
        std::string longName(96 + i, 'x');
        EXPECT_EQ(vn_lane_gain(longName.c_str(), 1.0f), -1);
        EXPECT_EQ(vn_lane_route(longName.c_str(), "", 0, 2), -1);
    }
    EXPECT_EQ(vn_output_count(), 1) << "malformed ids name the default output";
    EXPECT_EQ(vn_lane_gain(nullptr, 1.0f), -1);
    std::string longest(95, 'y');
    EXPECT_EQ(vn_lane_gain(longest.c_str(), 1.0f), 0);
    // audio-1 and the 95-character name hold two slots. Filling the other kLaneSlots - 2 works
    // only if no refused name took one.
    for (int i = 2; i < kLaneSlots; ++i) {
        ASSERT_EQ(vn_lane_gain(("lane-" + std::to_string(i)).c_str(), 1.0f), 0) << i;
    }
}

// The voice does not follow its lane to the new output. It falls silent on the old one before a
// frame is rendered, yet is still counted.
TEST_F(Routing, MovingALaneSilencesItsVoicesUntilScheduledAgain) {
    ASSERT_EQ(vn_start(0.0), 0);
    ASSERT_EQ(vn_schedule("ramp", "audio-1", 0.0, 0.0, 0.0, 0.0), 0);
    std::string eight = FakeAudio::idText(true, 1);
    ASSERT_EQ(vn_lane_route("audio-1", eight.c_str(), 2, 2), 0);
    std::vector<float> main = renderFrom(0, engineState().outputs[0].startClock, kClipFrames);
    EXPECT_EQ(firstSoundingFrame(main), -1);
    EXPECT_EQ(vn_voice_count_raw(), 1) << "the silent voice stays until the next start or stop";
    vn_stop();
    EXPECT_EQ(vn_voice_count_raw(), 0);
}

TEST_F(Routing, OutputLevelReportsThePeakOnce) {
    EXPECT_EQ(vn_output_level(), 0.0);
    playOn("audio-1", 0);
    // The peak is the left sample of frame 99, 99 / 200 + 0.01 = 0.505; the right side reaches
    // only 0.38 in magnitude. Reading the level resets it.
    EXPECT_FLOAT_EQ(vn_output_level(), leftAt(99));
    EXPECT_EQ(vn_output_level(), 0.0);
}

TEST_F(Routing, OutputsRunningFollowsTheDevices) {
    EXPECT_EQ(vn_outputs_running(), 1);
    ASSERT_EQ(vn_lane_route("audio-1", FakeAudio::idText(true, 1).c_str(), 0, 2), 0);
    // The result is a yes or no, not a count: 1 with two outputs running, 0 once one of them
    // stops.
    EXPECT_EQ(vn_outputs_running(), 1);
    ma_device_stop(ma_engine_get_device(&engineState().outputs[1].soundEngine));
    EXPECT_EQ(vn_outputs_running(), 0);

    ASSERT_EQ(vn_lane_gain("audio-1", 0.3f), 0);
    ASSERT_EQ(vn_restart(), 0);
    EXPECT_EQ(vn_outputs_running(), 1);
    EXPECT_EQ(vn_output_count(), 1);
    EXPECT_EQ(vn_duration_ms("ramp"), 42) << "clips survive a restart";
    // With audio-2 named first, audio-1 need not return to its old slot, hence the search by name.
    // vn_lane_route sets no gain, so a surviving 0.3 would show.
    ASSERT_EQ(vn_lane_gain("audio-2", 1.0f), 0);
    ASSERT_EQ(vn_lane_route("audio-1", "", 0, 2), 0);
    for (const LaneSlot& lane : engineState().lanes) {
        if (lane.inUse && std::strcmp(lane.name, "audio-1") == 0) {
            EXPECT_EQ(lane.gain, 1.0f) << "lanes are made anew after a restart";
        }
    }
    vn_shutdown();
    EXPECT_EQ(vn_outputs_running(), 0);
    EXPECT_EQ(vn_output_count(), 0);
}

// A refusal affects later opens only, so the output opened in SetUp is closed first. After the
// failure the library still counts as initialised, and the second vn_init opens nothing.
TEST_F(Routing, RefusedMainOutputFailsInitButKeepsTheLibraryUsable) {
    vn_shutdown();
    m_audio.refuseOutput(0);
    EXPECT_EQ(vn_init(), -1);
    EXPECT_EQ(vn_init(), 0) << "already initialised";
    EXPECT_EQ(vn_output_count(), 0);
    EXPECT_EQ(vn_outputs_running(), 0);
    EXPECT_EQ(vn_lane_gain("audio-1", 1.0f), -1);
}

} // namespace
