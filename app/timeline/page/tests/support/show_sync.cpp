/*
 * Measures how received MIDI notes line up with the clicks in a JACK recording. The cue and clip
 * builders make material that can be recognised in what comes back; `clickFrames` finds the
 * clicks, and `clickOffsetOf` pairs a note with its nearest one. Both per-note measurements go
 * through that pairing, so their results match index by index, and `spreadOf` condenses such
 * values into a summary. The device helpers turn the event loop until asynchronous calls finish.
 */
#include "show_sync.h"

#include "audio_engine.h"
#include "jack_recording.h"
#include "midi_output.h"
#include "run_until.h"
#include "task_result.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vensara::test_support {

namespace {

// The clip's frames are counted in 16-bit sample steps from a quarter of full scale, as a 16-bit WAV holds
// them.
constexpr std::int64_t kCount = 8192;
// 8192 of these steps make 0.25, so the counted values stay between 0.25 and just under 0.5, well
// apart from the full-scale click.
constexpr double kStep = 1.0 / 32768.0;

} // namespace

std::optional<MidiEndpointInfo> listedPort(MidiOutput& midi, const std::string& name) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + 5s;
    // The deadline is checked only between queries, so a slow one can run past it, up to its own
    // 10 s. A query that does not finish or brings no value ends the search without another try.
    while (std::chrono::steady_clock::now() < end) {
        const auto listed = follow(midi.devices());
        if (!runUntil([&] { return listed->done; }, 10s) || !listed->value) {
            return std::nullopt;
        }
        for (const MidiEndpointInfo& device : *listed->value) {
            if (device.name == name) {
                return device;
            }
        }
        // The condition never holds, so this is a 50 ms pause that keeps the event loop turning
        // before the next query.
        runUntil([] { return false; }, 50ms);
    }
    return std::nullopt;
}

bool closeDevices(MidiOutput* midi, AudioEngine* engine) {
    using namespace std::chrono_literals;
    bool finished = true;
    if (midi != nullptr) {
        const auto disposed = follow(midi->dispose());
        finished = runUntil([&] { return disposed->done; }, 10s);
    }
    if (engine != nullptr) {
        const auto closed = follow(engine->close());
        // The wait stands left of `&&` so that the engine is given its time even when the MIDI
        // output did not finish.
        finished = runUntil([&] { return closed->done; }, 10s) && finished;
    }
    return finished;
}

std::vector<Cue> notesOnEveryBeat(int beats, Ms beatMs) {
    std::vector<Cue> cues;
    for (int i = 0; i < beats; ++i) {
        CueData data;
        // Counting from 100000 keeps the ids equally long, so that sorting them as text gives beat
        // order.
        data.id = "n" + std::to_string(100000 + i);
        data.name = data.id;
        data.timeMs = i * beatMs;
        // Pitches run from 24 to 119 and then start over, so beat 96 plays 24 again and
        // neighbouring beats always differ.
        data.number = 24 + i % 96;
        cues.push_back(Cue(std::move(data)));
    }
    return cues;
}

Cue backingCue(std::string audioId, Ms timeMs, Ms durationMs) {
    CueData data;
    data.id = "backing-" + audioId;
    data.name = data.id;
    data.timeMs = timeMs;
    data.kind = EventKind::backing;
    // Moved only now, because the id above is made from it.
    data.audioId = std::move(audioId);
    data.audioDurationMs = durationMs;
    data.durationMs = durationMs;
    data.laneId = "backing-1";
    return Cue(std::move(data));
}

std::vector<float> countingClip(std::size_t frames) {
    std::vector<float> samples(2 * frames);
    for (std::size_t n = 0; n < frames; ++n) {
        // Written as sample k of 32767 steps and read back as k of 32768.
        const auto step = static_cast<double>(kCount + static_cast<std::int64_t>(n) % kCount);
        // Frame 1 is 8193 / 32767; writing it times 32767 stores 8193, which reads back as 8193 /
        // 32768 and which `countedFrame` turns into 1. Frame 8192 starts the count again at 0.
        const auto value = static_cast<float>(n == 0 ? 1.0 : step / 32767.0);
        samples[2 * n] = value;
        samples[2 * n + 1] = value;
    }
    return samples;
}

std::int64_t countedFrame(float sample) {
    const double steps = static_cast<double>(sample) / kStep - static_cast<double>(kCount);
    const double rounded = std::round(steps);
    // A hundredth of a step leaves room for float rounding, while a sample between two steps is
    // refused. Silence gives -8192 and the full-scale click lies far above the range, so both
    // answer -1.
    if (rounded < 0 || rounded >= static_cast<double>(kCount) || std::fabs(steps - rounded) > 0.01) {
        return -1;
    }
    return static_cast<std::int64_t>(rounded);
}

std::vector<std::int64_t> clickFrames(const ReceivedAudio& audio, int channel) {
    std::vector<std::int64_t> frames = audio::testing::onsets(audio.samples, 2, channel, 4800, 1e-4f);
    for (std::int64_t& frame : frames) {
        // An onset found at 4801 therefore means a beat at 4800.
        --frame;
    }
    return frames;
}

namespace {

// The frame of a note-on less that of the click nearest to it within half a beat; none for another message
// or a note without a click near it.
std::optional<std::int64_t> clickOffsetOf(const ReceivedMessage& message, const ReceivedAudio& audio,
                                          const std::vector<std::int64_t>& clicks, std::int64_t beatFrames) {
    // The upper four bits tell the message type and the lower four the channel, so a note-on
    // passes on any channel.
    if ((message.bytes[0] & 0xF0) != 0x90) {
        return std::nullopt;
    }
    const std::int64_t frame = framesBetween(audio.firstFrame, message.at.frame);
    // The search needs the clicks in ascending order; the nearest is then either this one or the
    // one just before it.
    const auto after = std::lower_bound(clicks.begin(), clicks.end(), frame);
    // A whole beat stands for "no click yet", since the check at the end refuses it.
    std::int64_t nearest = beatFrames;
    if (after != clicks.end()) {
        nearest = *after - frame;
    }
    // With clicks at 48000 and 72000 and a note at 48120, the later click is 23880 away and the
    // earlier 120, so `nearest` becomes -120 and the result 120: positive means the note came
    // after its click. A tie goes to the later click.
    if (after != clicks.begin() && frame - *(after - 1) < std::llabs(nearest)) {
        nearest = *(after - 1) - frame;
    }
    if (std::llabs(nearest) >= beatFrames / 2) {
        return std::nullopt;
    }
    return -nearest;
}

} // namespace

std::vector<std::int64_t> midiToClickOffsets(const std::vector<ReceivedMessage>& received,
                                             const ReceivedAudio& audio,
                                             const std::vector<std::int64_t>& clicks,
                                             std::int64_t beatFrames) {
    std::vector<std::int64_t> offsets;
    for (const ReceivedMessage& message : received) {
        if (const std::optional<std::int64_t> offset = clickOffsetOf(message, audio, clicks, beatFrames)) {
            offsets.push_back(*offset);
        }
    }
    return offsets;
}

std::vector<std::int64_t> serverStillBeforeNotes(const std::vector<ReceivedMessage>& received,
                                                 const ReceivedAudio& audio,
                                                 const std::vector<std::int64_t>& clicks,
                                                 std::int64_t beatFrames) {
    // Multiplied before dividing, so that less than a microsecond is lost; 256 frames at 48000
    // would give 5333.
    constexpr std::uint64_t periodMicroseconds =
        std::uint64_t{JackPeer::kPeriod} * 1'000'000 / JackPeer::kRate;
    const auto cycleCount = static_cast<std::int64_t>(audio.cycleStarts.size());
    std::vector<std::int64_t> still;
    for (const ReceivedMessage& message : received) {
        const std::optional<std::int64_t> offset = clickOffsetOf(message, audio, clicks, beatFrames);
        if (!offset) {
            continue;
        }
        // The longest wait for a cycle from half a beat before the note's click to the click.
        const std::int64_t click = framesBetween(audio.firstFrame, message.at.frame) - *offset;
        // The cycle that holds the click, or the last one recorded if the recording ends earlier.
        const std::int64_t last = std::min(click / JackPeer::kPeriod, cycleCount - 1);
        std::uint64_t longest = 0;
        // Starts at 1 at the earliest, because each cycle is compared with the one before it.
        for (std::int64_t cycle = std::max<std::int64_t>(1, (click - beatFrames / 2) / JackPeer::kPeriod);
             cycle <= last; ++cycle) {
            const std::uint64_t woke = audio.cycleStarts[static_cast<std::size_t>(cycle)];
            const std::uint64_t before = audio.cycleStarts[static_cast<std::size_t>(cycle - 1)];
            // Tested before subtracting: the times are unsigned, and a wait shorter than a period
            // would wrap to a huge number.
            if (woke > before + periodMicroseconds) {
                longest = std::max(longest, woke - before - periodMicroseconds);
            }
        }
        // Turns microseconds into frames: at a rate of 48000, 2000 become 96. A note without a
        // late cycle still adds a 0, which keeps the list in step with `midiToClickOffsets`.
        still.push_back(static_cast<std::int64_t>(longest * JackPeer::kRate / 1'000'000));
    }
    return still;
}

// Sorts its own copy, so the caller's order stays; no values give a spread of zeros.
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    // Takes the nearest rank and never interpolates. Of 10 values, 0.5 gives rank 5, index 4, and
    // 0.99 gives rank 10, the largest.
    const auto at = [&](double fraction) {
        const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
        return values[std::min(rank == 0 ? 0 : rank - 1, values.size() - 1)];
    };
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return {values.front(), at(0.5), at(0.99), values.back(), sum / static_cast<double>(values.size())};
}

double framesToMs(double frames) {
    return 1000.0 * frames / JackPeer::kRate;
}

std::string describeOffsets(const std::vector<std::int64_t>& frames) {
    std::vector<double> ms;
    for (const std::int64_t frame : frames) {
        ms.push_back(framesToMs(static_cast<double>(frame)));
    }
    const Spread spread = spreadOf(ms);
    char text[160];
    std::snprintf(text, sizeof text, "%zu notes: min %.3f, p50 %.3f, p99 %.3f, max %.3f, mean %.3f ms",
                  ms.size(), spread.min, spread.p50, spread.p99, spread.max, spread.mean);
    return text;
}

} // namespace vensara::test_support
