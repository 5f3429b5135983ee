#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace vensara {

// The UI thread's loop as the audio engine controller uses it: work to run once the current step has
// returned, and one repeating timer. The controller takes it as a parameter so that tests drive time by hand.
class AudioLoop {
public:
    virtual ~AudioLoop() = default;

    // Runs the work on the loop soon, never inside this call.
    virtual void post(std::function<void()> work) = 0;
    // Calls the tick every period until stopped; a new start replaces the running timer.
    virtual void startRepeating(std::chrono::milliseconds period, std::function<void()> tick) = 0;
    virtual void stopRepeating() = 0;
    // Runs the work on a worker thread, then `done` on the loop. Once the loop is destroyed, a `done` still
    // due is dropped; the work must not throw.
    virtual void offLoop(std::function<void()> work, std::function<void()> done) = 0;
};

// The Qt event loop of the thread that makes it (the UI thread), with Qt's thread pool for work off it. Work
// still queued when it is destroyed is dropped.
std::unique_ptr<AudioLoop> makeQtAudioLoop();

} // namespace vensara
