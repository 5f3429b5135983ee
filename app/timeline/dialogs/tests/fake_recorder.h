// A stand-in for the audio engine controller as the audio cue dialog sees it: takes start and stop at once,
// or wait until the test lets them go on, and fail when told to.
#pragma once

#include "audio_cue_session.h"
#include "errors.h"

#include <coroutine>
#include <string>
#include <utility>
#include <vector>

namespace vensara {

// Holds whoever awaits wait() until released. The awaiter points back at the gate, so that a copy made of it
// by the compiler still reaches the gate.
class Gate {
public:
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) const { gate->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{this}; }
    bool waiting() const { return static_cast<bool>(m_waiter); }
    void release() {
        m_open = true;
        if (const auto waiter = std::exchange(m_waiter, {})) {
            waiter.resume();
        }
    }

private:
    bool m_open = false;
    std::coroutine_handle<> m_waiter;
};

class FakeRecorder : public AudioCueRecorder {
public:
    std::vector<Input> inputList{{"in-1", "USB Audio"}};
    std::string chosenInput = "in-1";
    bool holdStart = false;
    bool holdStop = false;
    std::optional<std::string> startFailure; // a state error's message
    std::optional<std::string> stopFailure;
    bool failedStopKeepsTake = false; // as a full disk does: the engine keeps the take for the next stop
    bool unstoredTake = false;
    std::optional<std::string> previewFailure;
    Ms takeLengthMs = 2500;

    Gate startGate;
    Gate stopGate;
    bool takeRunning = false;
    int cancels = 0;
    int previewStops = 0;
    std::vector<std::string> previews;
    std::vector<std::string> stored;  // takes written
    std::vector<std::string> removed; // takes deleted
    std::function<void()> onStopped;

    std::vector<Input> inputs() const override { return inputList; }
    std::string inputId() const override { return chosenInput; }

    QCoro::Task<void> startRecording() override {
        if (holdStart) {
            co_await startGate.wait();
        }
        if (startFailure) {
            throw StateError(*startFailure);
        }
        takeRunning = true;
    }

    QCoro::Task<AudioClip> stopRecording() override {
        if (holdStop) {
            co_await stopGate.wait();
        }
        takeRunning = false;
        if (stopFailure) {
            unstoredTake = failedStopKeepsTake;
            throw StateError(*stopFailure);
        }
        unstoredTake = false;
        stored.push_back("take" + std::to_string(stored.size() + 1));
        // The controller calls the take-stopped callback within its own stop.
        if (onStopped) {
            onStopped();
        }
        co_return AudioClip{stored.back(), takeLengthMs};
    }

    void cancelRecording() override {
        ++cancels;
        takeRunning = false;
        unstoredTake = false;
    }
    void stopPreview() override { ++previewStops; }

    QCoro::Task<void> preview(std::string audioId) override {
        previews.push_back(audioId);
        if (previewFailure) {
            throw StateError(*previewFailure);
        }
        co_return;
    }

    void setOnRecordingStopped(std::function<void()> callback) override { onStopped = std::move(callback); }
    void removeTake(const std::string& audioId) override { removed.push_back(audioId); }
    bool holdsUnstoredTake() const override { return unstoredTake; }

    // A take that ended in the engine (its length ran out).
    void endTakeElsewhere() {
        if (onStopped) {
            onStopped();
        }
    }
};

} // namespace vensara
