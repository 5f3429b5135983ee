#pragma once

#include "audio_loop.h"

#include <chrono>
#include <deque>
#include <functional>

namespace vensara::test_support {

// The controller's loop, driven by the test: posted work runs when the test drains it, and the repeating
// timer ticks when the test says that a period has passed. Nothing waits for real time.
class ManualAudioLoop final : public AudioLoop {
public:
    void post(std::function<void()> work) override { m_posted.push_back(std::move(work)); }
    void startRepeating(std::chrono::milliseconds period, std::function<void()> tick) override {
        m_period = period;
        m_tick = std::move(tick);
    }
    void stopRepeating() override { m_tick = nullptr; }
    // The work runs at once, in the test's thread; `done` is posted.
    void offLoop(std::function<void()> work, std::function<void()> done) override {
        work();
        post(std::move(done));
    }

    // Runs the posted work, and what that posts in turn, until none is left.
    void drain() {
        while (!m_posted.empty()) {
            std::function<void()> work = std::move(m_posted.front());
            m_posted.pop_front();
            work();
        }
    }
    // One period of the repeating timer passes; then the posted work runs.
    void elapse() {
        if (m_tick) {
            m_tick();
        }
        drain();
    }

    bool repeating() const { return m_tick != nullptr; }
    std::chrono::milliseconds period() const { return m_period; }

private:
    std::deque<std::function<void()>> m_posted;
    std::function<void()> m_tick;
    std::chrono::milliseconds m_period{0};
};

} // namespace vensara::test_support
