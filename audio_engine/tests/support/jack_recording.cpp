/*
 * Runs the JACK tools as child processes and finds where sounds begin in recorded samples; a
 * process id from spawn or startRecorder goes to waitFor, which blocks until that child ends.
 */
#include "jack_recording.h"

#include <cmath>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vensara::audio::testing {

pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // These pointers borrow the strings of `arguments`, which must stay unchanged until the
        // spawn below returns.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t startRecorder(const std::string& file, int seconds, int bits) {
    // A large ring buffer, so that a busy machine rarely makes jack_rec drop cycles.
    return spawn({"jack_rec", "-f", file, "-d", std::to_string(seconds), "-b", std::to_string(bits), "-B",
                  "1048576", "miniaudio:playback0", "miniaudio:playback1"});
}

std::vector<std::int64_t> onsets(const std::vector<float>& interleaved, int channels, int channel,
                                 std::size_t quiet, float threshold) {
    const auto stride = static_cast<std::size_t>(channels);
    const auto offset = static_cast<std::size_t>(channel);
    std::vector<std::int64_t> found;
    // Counts as enough silence already, so a sound at frame 0 is an onset.
    std::size_t silent = quiet;
    for (std::size_t frame = 0; frame * stride + offset < interleaved.size(); ++frame) {
        if (std::fabs(interleaved[frame * stride + offset]) > threshold) {
            if (silent >= quiet) {
                found.push_back(static_cast<std::int64_t>(frame));
            }
            // Shorter gaps stay within one sound: with `quiet` 3, loud frames 0, 3 and 7 give
            // onsets 0 and 7.
            silent = 0;
        } else {
            ++silent;
        }
    }
    return found;
}

} // namespace vensara::audio::testing
