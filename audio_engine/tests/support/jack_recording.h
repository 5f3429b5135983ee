#pragma once

// Recording what the engine plays on a JACK server: jack_rec and the other JACK tools run as child processes.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vensara::audio::testing {

// Starts a program found on PATH with these arguments (the first is the program); -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& arguments);

// The exit status of a child process once it has ended; -1 when it did not exit normally.
int waitFor(pid_t pid);

// Starts jack_rec recording the engine's two playback ports for `seconds` into a WAV file of `bits` bits per
// sample; -1 when it cannot start.
pid_t startRecorder(const std::string& file, int seconds, int bits);

// The frames of one channel of interleaved samples at which a sound (a magnitude above `threshold`) begins
// after at least `quiet` silent frames.
std::vector<std::int64_t> onsets(const std::vector<float>& interleaved, int channels, int channel,
                                 std::size_t quiet, float threshold);

} // namespace vensara::audio::testing
