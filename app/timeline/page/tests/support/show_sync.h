#pragma once

// What a JACK peer receives of a show: the frames of the MIDI notes against the clicks they belong to.
#include "jack_peer.h"
#include "midi_endpoint_info.h"
#include "sequence.h"
#include "time_units.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vensara {
class AudioEngine;
class MidiOutput;
} // namespace vensara

namespace vensara::test_support {

// The MIDI port named `name` as the output lists it, once listed (within 5 s); turns the Qt loop meanwhile.
std::optional<MidiEndpointInfo> listedPort(MidiOutput& midi, const std::string& name);

// Disposes the MIDI output and closes the controller, each when there is one, turning the Qt loop until each
// has finished (10 s at most); false when one did not finish.
bool closeDevices(MidiOutput* midi, AudioEngine* engine);

// A note-on cue on every beat of `beats` beats of `beatMs`, beat i playing pitch 24 + i % 96.
std::vector<Cue> notesOnEveryBeat(int beats, Ms beatMs);
// A backing cue of the clip `audioId` at `timeMs` on the lane "backing-1".
Cue backingCue(std::string audioId, Ms timeMs, Ms durationMs);
// A stereo clip that clicks on its first sample (full scale) and then counts its frames: frame n > 0 holds
// n mod 8192 in 16-bit steps above a quarter of full scale on both channels, so that every recorded frame
// tells where in the clip it is.
std::vector<float> countingClip(std::size_t frames);
// The clip frame modulo 8192 that a recorded sample of `countingClip` holds, or -1 for one it cannot hold.
std::int64_t countedFrame(float sample);

// Frames of the recording (counted from its first) at which a sound begins on `channel` after 100 ms of
// silence, less the click's silent first sample: the frames of the beats that clicked.
std::vector<std::int64_t> clickFrames(const ReceivedAudio& audio, int channel);

// For each note-on of `notesOnEveryBeat` received, its frame less that of the click nearest to it within half
// a beat, in received order; notes without a click near them are left out. Frames are those of the recording.
std::vector<std::int64_t> midiToClickOffsets(const std::vector<ReceivedMessage>& received,
                                             const ReceivedAudio& audio,
                                             const std::vector<std::int64_t>& clicks,
                                             std::int64_t beatFrames);
// For the same notes as `midiToClickOffsets`, in the same order: the longest time (in frames) that the server
// stood still, beyond a period, in the half beat before each note's click.
std::vector<std::int64_t> serverStillBeforeNotes(const std::vector<ReceivedMessage>& received,
                                                 const ReceivedAudio& audio,
                                                 const std::vector<std::int64_t>& clicks,
                                                 std::int64_t beatFrames);

struct Spread {
    double min = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    double mean = 0;
};
Spread spreadOf(std::vector<double> values);
// "min … p50 … p99 … max … ms" of offsets in frames at the peer's rate.
std::string describeOffsets(const std::vector<std::int64_t>& frames);
double framesToMs(double frames);

} // namespace vensara::test_support
