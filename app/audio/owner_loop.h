#pragma once

#include <chrono>
#include <functional>

namespace vensara {

// The event loop of the thread that owns a service whose work runs on another thread (the UI thread). Answers
// and time-outs are handled there one at a time, never in the middle of the owner's own code.
class OwnerLoop {
public:
    virtual ~OwnerLoop() = default;

    // Runs the work on the owner's thread as soon as it is free. Safe to call from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Runs the work on the owner's thread once the delay has passed. Called on the owner's thread only.
    virtual void postAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

} // namespace vensara
