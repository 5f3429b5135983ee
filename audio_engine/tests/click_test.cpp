/*
 * Tests the metronome click by rendering fake outputs and comparing the samples with an
 * independent formula. A test applies its settings, starts the transport and reads an output from
 * its `startClock`, so index 0 of the result is the frame that sounds the start position. The
 * reference counts frames from that same point, which lets the two be compared sample by sample.
 * Other tests cover the limits on stored settings, alignment with a clip, and routing to chosen
 * channels and outputs.
 */
#include "support/fake_audio.h"

#include "engine_state.h"

#include <vensara_audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

using namespace vensara::audio;
using namespace vensara::audio::testing;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ClickCase {
    double bpm;
    int beatUnit;
    int beatsPerBar;
    // Timeline time, in seconds, of the beat that has the number `beatIndex`; nothing sounds
    // before it.
    double origin;
    std::int64_t beatIndex;
    bool cymbal;
    float volume;
    double position; // where the transport starts
};

// The click as its definition reads, written out on its own for comparison: frame n after the start
// sounds the timeline time position + n / 48000.
double referenceClick(const ClickCase& c, std::uint64_t n) {
    double time = c.position + static_cast<double>(n) / 48000.0;
    // At 120 bpm a beat unit of 4 gives 60 / (4 * 120 * 0.25) = 0.5 s, and a unit of 8 gives 0.25
    // s.
    double beatLength = 60.0 / (c.beatUnit * c.bpm * 0.25);
    if (time < c.origin) {
        return 0.0;
    }
    double since = time - c.origin;
    double beat = std::floor(since / beatLength);
    double phase = since - beat * beatLength;
    // With `beatIndex` 3 and four beats per bar, the beat at the origin gives 3 % 4 and is plain;
    // the next gives 4 % 4 = 0 and is accented.
    bool accent = (static_cast<std::int64_t>(beat) + c.beatIndex) % c.beatsPerBar == 0;
    if (!c.cymbal) {
        if (phase >= 0.05) {
            return 0.0;
        }
        // A linear rise over 2 ms, then a decay that is down to exp(-5.76), about 0.3 % of the
        // peak, when the beep is cut at 50 ms.
        double envelope = phase < 0.002 ? phase / 0.002 : std::exp(-(phase - 0.002) * 120.0);
        return std::sin(2.0 * kPi * (accent ? 1500.0 : 1000.0) * phase) * envelope * 0.22 * c.volume;
    }
    if (phase >= 0.6) {
        return 0.0;
    }
    const double ratios[] = {3.11, 4.07, 5.13, 6.37, 7.59, 8.81, 10.13, 11.71};
    double tone = 0.0;
    for (double r : ratios) {
        tone += std::sin(2.0 * kPi * 1000.0 * r * phase);
    }
    // Averages the eight partials, so the tone stays within -1 and 1.
    tone *= 0.125;
    // Noise is a hash of the frame number, not of the phase, so it can be repeated exactly for a
    // given frame yet differs from tick to tick. The products rely on unsigned arithmetic wrapping
    // at 64 bits, and the result keeps 21 bits, 0 to 2097151.
    auto stream = [n](std::uint64_t multiplier, std::uint64_t increment) {
        std::uint64_t a = n * multiplier + increment;
        a ^= a >> 33;
        a *= 0xFF51AFD7ED558CCDull;
        a ^= a >> 33;
        return static_cast<double>((a >> 11) & 0x1FFFFF);
    };
    double a = stream(0x5851F42D4C957F2Dull, 0x14057B7EF767814Full);
    double b = stream(0x6A3DAD3D18167A3Bull, 0x1CFB5806DD27FED6ull);
    // Dividing by 1048576 and subtracting 1 maps each 21-bit value to the range from -1 to just
    // under 1; the halves keep the sum there.
    double noise = 0.5 * (a / 1048576.0 - 1.0) + 0.5 * (b / 1048576.0 - 1.0);
    double attack = phase < 0.0012 ? phase / 0.0012 : 1.0;
    double e1 = std::exp(-90.0 * phase);
    // An accented cymbal differs by ringing longer, not by its pitch.
    double e2 = std::exp((accent ? -7.0 : -15.0) * phase);
    return e2 * ((0.76 - 0.2 * e1) * noise + (0.3 * e1 + 0.26) * tone) * attack * 0.9 * 0.62 * c.volume;
}

class Click : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vn_init(), 0); }

    void apply(const ClickCase& c) {
        vn_beat_origin(c.origin, c.beatIndex);
        vn_click_voice(c.cymbal ? 1 : 0);
        vn_settings(c.bpm, 1, c.beatsPerBar, c.beatUnit, c.volume);
    }

    // Starts the transport and renders `frames` of channel `channel` of `slot` from the start frame on.
    std::vector<float> startAndRender(double position, int slot, ma_uint64 frames, ma_uint32 channel = 0) {
        // `EXPECT_EQ` because the fatal `ASSERT` macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(vn_start(position), 0);
        return channelOf(renderFrom(slot, engineState().outputs[slot].startClock, frames),
                         outputChannels(slot), channel);
    }

    // Being a member, the fake exists before `SetUp` calls `vn_init`. The tests use slot 0 for the
    // stereo output and slot 1 for the eight-channel one.
    FakeAudio m_audio{{{"Main", 2, true}, {"Eight", 8, false}}, {}};
};

TEST_F(Click, MatchesTheReferenceRender) {
    std::vector<ClickCase> cases{
        {120.0, 4, 4, 0.0, 0, false, 0.6f, 0.0},  // a beep every 0.5 s
        {120.0, 8, 4, 0.0, 0, false, 0.6f, 0.0},  // every 0.25 s
        {90.0, 4, 3, 0.0, 0, false, 1.0f, 0.0},   // accents on 0, 3, 6, ...
        {120.0, 4, 4, 10.0, 3, false, 0.6f, 9.0}, // silent before the origin; first accent a beat after it
        {133.0, 4, 7, 1.37, 5, false, 0.3f, 2.9}, // start between beats
        {240.0, 4, 4, 0.0, 0, true, 0.6f, 0.0},   // count-in voice, each tick cut at the next beat
        {100.0, 4, 4, 0.2, 1, true, 0.8f, 4.0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        apply(cases[i]);
        std::vector<float> left = startAndRender(cases[i].position, 0, 3 * 48000);
        double worst = 0.0;
        for (std::size_t n = 0; n < left.size(); ++n) {
            worst = std::max(worst, std::fabs(left[n] - referenceClick(cases[i], n)));
        }
        EXPECT_LT(worst, 1e-6) << "case " << i;
        // Without the stop, a next case with the same start position would continue the running
        // time line instead of starting at frame 0.
        vn_stop();
    }
}

TEST_F(Click, BeepsOnTheBeatForFiftyMilliseconds) {
    apply({120.0, 4, 4, 0.0, 0, false, 1.0f, 0.0});
    std::vector<float> left = startAndRender(0.0, 0, 48000);
    for (std::size_t beat : {0u, 24000u}) {
        EXPECT_EQ(left[beat], 0.0f) << "the envelope starts at 0";
        float loudest = 0.0f;
        for (std::size_t n = beat; n < beat + 2400; ++n) {
            loudest = std::max(loudest, std::fabs(left[n]));
        }
        EXPECT_NEAR(loudest, 0.22f, 0.01f);
        // Starts at 2401 because frame 2400 lies on the 50 ms limit itself, where rounding decides
        // whether it still sounds.
        for (std::size_t n = beat + 2401; n < beat + 24000; ++n) {
            ASSERT_EQ(left[n], 0.0f) << n;
        }
    }
}

TEST_F(Click, SilentWhileOffAndAudibleFromTheNextBlock) {
    vn_settings(120.0, 0, 4, 4, 0.6f);
    // 28800 frames take in the beats at 0 and 24000, so the silence is not just a gap between
    // beats.
    std::vector<float> off = startAndRender(0.0, 0, 24000 + 4800);
    EXPECT_EQ(firstSoundingFrame(off), -1);
    vn_settings(120.0, 1, 4, 4, 0.6f);
    // The transport is not restarted. At 120 bpm 24000 frames are one whole beat, so a beat begins
    // within them wherever the block falls.
    std::vector<float> on = channelOf(renderOutput(0, 24000), 2, 0);
    EXPECT_GE(firstSoundingFrame(on), 0);
}

TEST_F(Click, StoresSettingsWithinTheirRanges) {
    MetronomeSettings& settings = engineState().metronome;
    EXPECT_EQ(vn_settings(0.0, 1, 0, 0, 0.6f), 4);
    EXPECT_EQ(settings.bpm.load(), 120.0);
    EXPECT_EQ(settings.beatUnit.load(), 4);
    EXPECT_EQ(vn_settings(-5.0, 1, 3, 8, 7.0f), 3);
    EXPECT_EQ(settings.bpm.load(), 120.0);
    EXPECT_EQ(settings.volume.load(), 1.0f);
    // NaN gets past a plain range check, since its comparisons are false; the tempo must fall back
    // to 120 and the volume to silence.
    EXPECT_EQ(vn_settings(std::nan(""), 1, 3, 8, std::nanf("")), 3);
    EXPECT_EQ(settings.bpm.load(), 120.0);
    EXPECT_EQ(settings.volume.load(), 0.0f);
    EXPECT_EQ(vn_click_voice(7), 1);
    EXPECT_EQ(vn_click_voice(0), 0);
    EXPECT_EQ(vn_beat_origin(-2.5, -1), 0);
    EXPECT_EQ(settings.originSeconds.load(), 0.0);
    EXPECT_EQ(vn_beat_origin(std::nan(""), 9), 9);
    EXPECT_EQ(settings.originSeconds.load(), 0.0);
}

TEST_F(Click, ExtremeSettingsNeverReachTheOutputAsNaN) {
    // In the reference's formula this tempo times this beat unit overflows to infinity and the
    // beat length becomes 0, a ready source of NaN. The start position is clamped to 1,000,000 s
    // by `vn_start`.
    vn_settings(1e300, 1, 4, 2147483647, 1.0f);
    vn_beat_origin(0.0, INT64_MAX);
    std::vector<float> out = startAndRender(1e9, 0, 4800);
    for (float sample : out) {
        ASSERT_FALSE(std::isnan(sample));
    }
    vn_stop();
    vn_settings(1e-300, 1, 4, 4, 1.0f);
    for (float sample : startAndRender(0.0, 0, 4800)) {
        ASSERT_FALSE(std::isnan(sample));
    }
}

TEST_F(Click, KeepsStepWithAClipOnTheSameOutput) {
    ScratchFolder folder;
    writeFloatWav(folder.file("one.wav"), std::vector<float>(2 * 4800, 0.5f), 2);
    ASSERT_EQ(vn_load("one", folder.file("one.wav").c_str()), 0);
    apply({120.0, 4, 4, 0.0, 0, false, 1.0f, 0.0});
    ASSERT_EQ(vn_lane_route("audio-1", "", 1, 1), 0); // the clip alone on the right channel
    ASSERT_EQ(vn_metronome_route("", 0, 1), 0);       // the click alone on the left
    ASSERT_EQ(vn_start(0.25), 0);
    // Has to follow `vn_start`, which stops existing voices on a fresh start. The clip is due (1.0
    // - 0.25) * 48000 = 36000 frames after the start.
    ASSERT_EQ(vn_schedule("one", "audio-1", 1.0, 0.25, 0.0, 0.0), 0);
    std::vector<float> out = renderFrom(0, engineState().outputs[0].startClock, 48000);
    std::vector<float> click = channelOf(out, 2, 0);
    std::vector<float> clip = channelOf(out, 2, 1);
    // The beat at 1.0 s starts at phase 0 (silent) and sounds from the next frame; the clip from its first.
    EXPECT_EQ(firstSoundingFrame(std::vector<float>(click.begin() + 24000, click.end())), 12001);
    EXPECT_EQ(firstSoundingFrame(clip), 36000);
    EXPECT_EQ(click[36000], 0.0f);
    EXPECT_NE(click[36001], 0.0f);
}

TEST_F(Click, RoutesToItsOwnChannelsAndMovesWhileRunning) {
    ClickCase beep{120.0, 4, 4, 0.0, 0, false, 1.0f, 0.0};
    apply(beep);
    std::string eight = FakeAudio::idText(true, 1);
    ASSERT_EQ(vn_metronome_route(eight.c_str(), 4, 1), 0);
    // Setting the same route again must succeed as well.
    ASSERT_EQ(vn_metronome_route(eight.c_str(), 4, 1), 0);
    EXPECT_EQ(engineState().metronomeRoute.width, 1);
    ASSERT_EQ(vn_start(0.0), 0);
    std::vector<float> out = renderFrom(1, engineState().outputs[1].startClock, 24000);
    for (ma_uint32 c = 0; c < 8; ++c) {
        EXPECT_EQ(firstSoundingFrame(channelOf(out, 8, c)) >= 0, c == 4) << "channel " << c;
    }

    // Moving to the main output while running restarts the click there at once, on the transport's time.
    renderFrom(0, engineState().outputs[0].startClock, 30000);
    ASSERT_EQ(vn_metronome_route("", 0, 2), 0);
    std::int64_t from =
        static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&engineState().outputs[0].soundEngine));
    std::vector<float> left = channelOf(renderFrom(0, from, 48000), 2, 0);
    std::int64_t sinceStart = from - engineState().outputs[0].startClock;
    double worst = 0.0;
    for (std::size_t n = 0; n < left.size(); ++n) {
        // The reference is shifted by the frames already elapsed, so a click that restarted its
        // beat at the move would fail.
        worst = std::max(
            worst, std::fabs(left[n] - referenceClick(beep, static_cast<std::uint64_t>(sinceStart) + n)));
    }
    EXPECT_LT(worst, 1e-6);
    // One second spans two beats, enough for a click left behind to show.
    EXPECT_EQ(firstSoundingFrame(channelOf(renderOutput(1, 48000), 8, 4)), -1)
        << "the old output falls silent";
}

TEST_F(Click, RouteToAnOutputThatCannotOpenIsKept) {
    m_audio.refuseOutput(1);
    std::string eight = FakeAudio::idText(true, 1);
    EXPECT_EQ(vn_metronome_route(eight.c_str(), 0, 5), -1);
    EXPECT_STREQ(engineState().metronomeRoute.deviceId, eight.c_str());
    // The requested width of 5 is stored as 2, and the route is kept although the call answered
    // -1.
    EXPECT_EQ(engineState().metronomeRoute.width, 2);
    // `vn_start` marks the transport as running before it starts the metronome, whose failure
    // becomes the return value.
    EXPECT_EQ(vn_start(0.0), -1) << "the click cannot start, the transport runs without it";
    EXPECT_EQ(vn_running(), 1);
}

} // namespace
