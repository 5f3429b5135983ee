#include "support/fake_audio.h"

#include "engine_state.h"
#include "outputs.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

constexpr int kRate = 48000;
// What output slot 0 has rendered is heard this much later.
constexpr std::int64_t kLatency = kFakePeriods * kFakePeriod;

// Sample i of the test clip's left channel: a distinct value for every frame of a 12-second clip.
float sampleAt(ma_uint64 frame) {
    return static_cast<float>(frame + 1) / 1048576.0f;
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<float> samples;
        for (ma_uint64 i = 0; i < 10ull * kRate; ++i) {
            samples.push_back(sampleAt(i));
            samples.push_back(-sampleAt(i));
        }
        writeFloatWav(m_folder.file("ten.wav"), samples, 2);
        ASSERT_EQ(vn_init(), 0);
        ASSERT_EQ(vn_load("ten", m_folder.file("ten.wav").c_str()), 0);
    }

    std::int64_t startClock() const { return engineState().outputs[0].startClock; }

    // The left channel of output slot 0 for the engine frames [0, frames).
    std::vector<float> renderLeft(std::int64_t frames) {
        return channelOf(renderOutput(0, static_cast<ma_uint64>(frames)), 2, 0);
    }

    // The interface a show chooses as its main output, heard later than the default device.
    FakeAudio m_audio{{{"Main", 2, true}, {"Interface", 2, false, 5}}, {}};
    ScratchFolder m_folder;
};

struct Placement {
    double clipTime;
    double position;
    double crop;
    double heard;
    std::int64_t delayFrames; // engine frames after the start clock at which the first heard frame plays
    ma_uint64 firstClipFrame; // the clip frame heard first
    ma_uint64 heardFrames;
};

TEST_F(Transport, PlacesEveryFrameWhereTheScheduleSays) {
    std::vector<Placement> placements{
        {5.0, 7.0, 0.0, 0.0, 0, 96'000, 384'000},   // began before the position: starts at once
        {9.0, 7.0, 0.0, 0.0, 96'000, 0, 480'000},   // begins later: waits two seconds
        {7.0123, 7.0, 0.0, 0.0, 590, 0, 480'000},   // not on a block boundary
        {7.0, 7.0, 4.0, 10.0, 0, 192'000, 288'000}, // heard past the end: what the crop leaves
        {7.0, 7.0, 4.0, 3.0, 0, 192'000, 144'000},  // heard three seconds
        {6.5, 7.0, 1.0, 2.0, 0, 72'000, 72'000},    // crop and a start inside the clip
        {7.00001, 7.0, 0.0, 0.00002, 0, 0, 0},      // delay and length below one frame
    };
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& placement = placements[i];
        ASSERT_EQ(vn_start(placement.position), 0);
        ASSERT_EQ(vn_schedule("ten", "audio-1", placement.clipTime, placement.position, placement.crop,
                              placement.heard),
                  0);
        std::vector<float> left = channelOf(
            renderFrom(0, startClock(),
                       static_cast<ma_uint64>(placement.delayFrames) + placement.heardFrames + 1000),
            2, 0);
        std::int64_t wrong = 0;
        for (std::int64_t f = 0; f < static_cast<std::int64_t>(left.size()); ++f) {
            std::int64_t heard = f - placement.delayFrames;
            float want = heard >= 0 && heard < static_cast<std::int64_t>(placement.heardFrames)
                             ? sampleAt(placement.firstClipFrame + static_cast<ma_uint64>(heard))
                             : 0.0f;
            wrong += left[static_cast<std::size_t>(f)] != want ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0) << "placement " << i;
        vn_stop();
    }
}

TEST_F(Transport, NothingToPlayTakesNoVoice) {
    ASSERT_EQ(vn_start(7.0), 0);
    EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 7.0, 10.0, 0.0), 0); // cropped past the end
    EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 7.0, 12.0, 0.0), 0);
    EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 10.0, 0.0, 0.0), 0); // over at the position
    EXPECT_EQ(vn_schedule("ten", "audio-1", 2.0, 7.0, 0.0, 5.0), 0);  // over before it
    EXPECT_EQ(vn_voice_count_raw(), 0);
    EXPECT_EQ(vn_schedule("missing", "audio-1", 0.0, 7.0, 0.0, 0.0), -1);
    EXPECT_EQ(vn_schedule("ten", nullptr, 0.0, 7.0, 0.0, 0.0), -1);
}

TEST_F(Transport, RefusesOrClampsTimesThatAreNoPlacement) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    ASSERT_EQ(vn_start(nan), 0);
    EXPECT_EQ(vn_position(), -static_cast<double>(startClock() + kLatency) / kRate)
        << "0, less the lead and the latency still to go";
    EXPECT_EQ(vn_schedule("ten", "audio-1", nan, 0.0, 0.0, 0.0), -1);
    EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, nan, 0.0), -1);
    EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, nan), -1);
    EXPECT_EQ(vn_schedule("ten", "audio-1", 1e300, 0.0, 0.0, 0.0), 0); // waits, far away
    EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, -inf, inf), 0);  // all of it
    EXPECT_EQ(vn_schedule("ten", "audio-1", -inf, 0.0, 0.0, 0.0), 0);  // long over
    EXPECT_EQ(vn_voice_count_raw(), 2);
    std::vector<float> left = renderLeft(startClock() + 4800);
    EXPECT_EQ(left[static_cast<std::size_t>(startClock()) + 10], sampleAt(10));
    for (float sample : renderOutput(0, 48000)) {
        ASSERT_FALSE(std::isnan(sample));
    }
}

TEST_F(Transport, FiveHundredThirteenthVoiceFails) {
    ASSERT_EQ(vn_start(0.0), 0);
    for (int i = 0; i < kVoiceSlots; ++i) {
        ASSERT_EQ(vn_schedule("ten", "audio-1", 1.0, 0.0, 0.0, 0.0), 0) << i;
    }
    EXPECT_EQ(vn_schedule("ten", "audio-1", 1.0, 0.0, 0.0, 0.0), -1);
    EXPECT_EQ(vn_voice_count(), kVoiceSlots);
    vn_stop();
    EXPECT_EQ(vn_voice_count_raw(), 0);
}

TEST_F(Transport, FinishedVoicesAreReleasedLazily) {
    ASSERT_EQ(vn_start(0.0), 0);
    ASSERT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, 0.01), 0);
    renderOutput(0, static_cast<ma_uint64>(startClock()));
    EXPECT_EQ(vn_voice_playing(0), 1);
    EXPECT_EQ(vn_voice_at_end(0), 0);
    renderOutput(0, 480 + 960);
    EXPECT_EQ(vn_voice_at_end(0), 1);
    EXPECT_EQ(vn_voice_playing(0), 0);
    EXPECT_EQ(vn_voice_count_raw(), 1);
    EXPECT_EQ(vn_voice_count(), 0);
    for (int index : {-1, 512, 0}) {
        EXPECT_EQ(vn_voice_playing(index), -1) << index;
        EXPECT_EQ(vn_voice_at_end(index), -1) << index;
    }
}

TEST_F(Transport, WaitingVoiceIsNotPlayingYet) {
    ASSERT_EQ(vn_start(0.0), 0);
    ASSERT_EQ(vn_schedule("ten", "audio-1", 1.0, 0.0, 0.0, 0.0), 0);
    EXPECT_EQ(vn_voice_playing(0), 0);
    renderOutput(0, static_cast<ma_uint64>(startClock()) + kRate);
    EXPECT_EQ(vn_voice_playing(0), 1);
}

TEST_F(Transport, PositionFollowsWhatTheMainOutputHasRenderedLessItsLatency) {
    EXPECT_EQ(vn_position(), 0.0);
    EXPECT_EQ(vn_running(), 0);
    ASSERT_EQ(vn_start(12.5), 0);
    EXPECT_EQ(vn_running(), 1);
    // Through the lead and the latency before the start frame is heard the position counts up to the start
    // position, then on.
    const std::int64_t lead = startClock(); // the clock stood at 0 when the transport started
    const auto block =
        static_cast<std::int64_t>(engineState().outputs[0].soundEngine.nodeGraph.processingSizeInFrames);
    ASSERT_GT(lead, block);
    const struct {
        std::int64_t renderedTo;
        double position;
    } steps[] = {
        {0, 12.5 - static_cast<double>(lead + kLatency) / kRate},
        {block, 12.5 - static_cast<double>(lead + kLatency - block) / kRate},
        {lead, 12.5 - static_cast<double>(kLatency) / kRate},
        {lead + kLatency, 12.5},
        {lead + kLatency + 24'000, 13.0},
    };
    std::int64_t rendered = 0;
    for (const auto& step : steps) {
        renderOutput(0, static_cast<ma_uint64>(step.renderedTo - rendered));
        rendered = step.renderedTo;
        EXPECT_DOUBLE_EQ(vn_position(), step.position) << "rendered to frame " << rendered;
    }
    vn_stop();
    EXPECT_EQ(vn_running(), 0);
    EXPECT_EQ(vn_position(), 12.5);
    EXPECT_EQ(vn_sample_rate(), 48000);
}

// Once a main output is chosen, the position is what is heard there, however the default device's clock runs:
// one that stands still holds the position while the default device plays on, and the preview sounds there.
TEST_F(Transport, PositionAndPreviewFollowTheChosenMainOutput) {
    const std::string interface = FakeAudio::idText(true, 1);
    ASSERT_EQ(vn_lane_route("main", interface.c_str(), 0, 2), 0);
    ASSERT_EQ(vn_output_count(), 2);
    ASSERT_EQ(vn_start(2.0), 0);
    OutputSlot& chosen = engineState().outputs[1];
    const std::int64_t latency = 5 * kFakePeriod;
    const double before = 2.0 - static_cast<double>(chosen.startClock + latency) / kRate;
    EXPECT_DOUBLE_EQ(vn_position(), before);

    renderOutput(0, 2 * kRate); // the default device runs on alone: the main output stands still
    EXPECT_DOUBLE_EQ(vn_position(), before);
    renderOutput(1, static_cast<ma_uint64>(chosen.startClock + latency) + kRate / 2);
    EXPECT_DOUBLE_EQ(vn_position(), 2.5);
    renderOutput(0, kRate);
    EXPECT_DOUBLE_EQ(vn_position(), 2.5);
    vn_stop();

    ASSERT_EQ(vn_preview("ten"), 0);
    EXPECT_EQ(firstSoundingFrame(renderOutput(0, 2000), 0.0f), -1) << "the preview sounded on the default";
    EXPECT_GE(firstSoundingFrame(renderOutput(1, 2000), 0.0f), 0) << "the preview did not sound on the main";
    vn_preview_stop();

    // Rebuilt, the engine has no main lane until it is routed again: the default is the main output.
    ASSERT_EQ(vn_restart(), 0);
    ASSERT_EQ(vn_start(0.0), 0);
    renderOutput(0, static_cast<ma_uint64>(startClock() + kLatency) + kRate);
    EXPECT_DOUBLE_EQ(vn_position(), 1.0);
}

// Started again from the position it runs from, the transport keeps its time line: a clip scheduled again
// goes on from the frame it had reached. Started from elsewhere, it starts afresh.
TEST_F(Transport, StartingAgainFromTheRunningPositionKeepsTheTimeLine) {
    ASSERT_EQ(vn_start(0.0), 0);
    const std::int64_t start = startClock();
    ASSERT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, 0.0), 0);
    std::vector<float> left = renderLeft(start + 4800);
    ASSERT_EQ(vn_start(0.0), 0);
    EXPECT_EQ(startClock(), start);
    ASSERT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, 0.0), 0);
    const std::vector<float> more = renderLeft(4800);
    left.insert(left.end(), more.begin(), more.end());
    std::int64_t wrong = 0;
    for (std::int64_t frame = start; frame < start + 9600; ++frame) {
        wrong +=
            left[static_cast<std::size_t>(frame)] == sampleAt(static_cast<ma_uint64>(frame - start)) ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << "frames repeated, skipped or silent";

    ASSERT_EQ(vn_start(1.0), 0);
    EXPECT_GT(startClock(), start + 9600);
    EXPECT_EQ(vn_voice_count_raw(), 0);
}

// A reschedule while playing (a start from the running position, then each clip scheduled again) with the
// device rendering on in between, as a device thread does: the output is the same frame for frame as with no
// reschedule, click included, and a clip left out of the new schedule plays up to the handover, a start lead
// after the start, and no further.
TEST_F(Transport, RescheduleWhileTheDeviceRendersOnHandsEachClipOverAtOneFrame) {
    vn_settings(120.0, 1, 4, 4, 0.6f);
    // Both lanes made before the first start, so that every run mixes the lanes and the click in one order.
    ASSERT_EQ(vn_lane_gain("audio-1", 1.0f), 0);
    ASSERT_EQ(vn_lane_gain("audio-2", 1.0f), 0);
    std::int64_t handover = 0;
    const auto play = [&](bool second, bool reschedule) {
        EXPECT_EQ(vn_start(0.0), 0);
        const std::int64_t start = startClock();
        EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, 0.0), 0);
        if (second) {
            EXPECT_EQ(vn_schedule("ten", "audio-2", 0.25, 0.0, 0.0, 0.0), 0);
        }
        std::vector<float> out = renderFrom(0, start, 24'000);
        std::vector<float> more;
        if (reschedule) {
            ma_engine& engine = engineState().outputs[0].soundEngine;
            handover =
                static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&engine) + startLead(engine)) -
                start;
            EXPECT_EQ(vn_start(0.0), 0);
            more = renderOutput(0, 300);
            out.insert(out.end(), more.begin(), more.end());
            EXPECT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, 0.0), 0);
        }
        more = renderOutput(0, static_cast<ma_uint64>(72'000 - out.size() / 2));
        out.insert(out.end(), more.begin(), more.end());
        EXPECT_EQ(vn_voice_count(), second && !reschedule ? 2 : 1);
        vn_stop();
        return out;
    };
    const std::vector<float> both = play(true, false);
    const std::vector<float> first = play(false, false);
    const std::vector<float> rescheduled = play(true, true);
    ASSERT_GT(handover, 24'300);
    ASSERT_EQ(rescheduled.size(), both.size());
    std::int64_t wrong = 0;
    for (std::size_t i = 0; i < rescheduled.size(); ++i) {
        const std::vector<float>& want = static_cast<std::int64_t>(i / 2) < handover ? both : first;
        wrong += rescheduled[i] != want[i] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "samples unlike those of an output that was never rescheduled";
    vn_settings(120.0, 0, 4, 4, 0.6f); // the engine's settings outlive the test
}

TEST_F(Transport, StartReleasesEveryVoice) {
    ASSERT_EQ(vn_start(0.0), 0);
    ASSERT_EQ(vn_schedule("ten", "audio-1", 1.0, 0.0, 0.0, 0.0), 0);
    ASSERT_EQ(vn_start(3.0), 0);
    EXPECT_EQ(vn_voice_count_raw(), 0);
}

TEST_F(Transport, PreviewPlaysTheWholeClipAtOnceOnTheMainOutput) {
    ASSERT_EQ(vn_preview("ten"), 0);
    EXPECT_TRUE(engineState().preview.active);
    std::vector<float> left = renderLeft(2000);
    // The graph starts the preview with the next block; from there every frame follows.
    std::int64_t first = firstSoundingFrame(left, 0.0f);
    ASSERT_GE(first, 0);
    EXPECT_LE(first, 480);
    EXPECT_EQ(left[static_cast<std::size_t>(first) + 100], sampleAt(100));
    EXPECT_GT(vn_output_level(), 0.0) << "previews show on the meter";
    vn_preview_stop();
    EXPECT_FALSE(engineState().preview.active);
    EXPECT_EQ(vn_preview("missing"), -1);

    ASSERT_EQ(vn_preview("ten"), 0);
    vn_stop();
    EXPECT_FALSE(engineState().preview.active);
}

TEST_F(Transport, UnloadingAPlayingClipStopsWhatReadsIt) {
    ASSERT_EQ(vn_start(0.0), 0);
    ASSERT_EQ(vn_schedule("ten", "audio-1", 0.0, 0.0, 0.0, 0.0), 0);
    ASSERT_EQ(vn_preview("ten"), 0);
    renderOutput(0, 4800);
    vn_unload("ten");
    EXPECT_EQ(vn_voice_count_raw(), 0);
    EXPECT_FALSE(engineState().preview.active);
    EXPECT_EQ(vn_duration_ms("ten"), -1);
    EXPECT_EQ(firstSoundingFrame(renderOutput(0, 4800)), -1);
}

} // namespace
