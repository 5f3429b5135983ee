#pragma once

#include "manual_clock.h"
#include "page_engine.h"

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vensara::test_support {

// An engine controller that writes each request down as one readable line, with the time it was made, and
// answers it at once or, while held, when the test lets it.
class FakeEngine final : public PageEngine {
public:
    struct Call {
        Ms at = 0;
        std::string line;
    };

    explicit FakeEngine(const ManualClock& clock)
        : m_clock(clock) {}

    bool isReady = true;
    std::optional<std::string> error;
    // Actions ("prepare", "mix", "settings", "start", ...) that fail with the state error "boom".
    std::set<std::string> failing;
    // How long after a start or seek request the position heard reaches the requested one.
    Ms startLeadMs = 0;
    // How fast the device's clock runs against the manual clock (1: in step).
    double clockRate = 1.0;
    // The position heard moves on in whole periods of this many ms of the device's clock (0: smoothly).
    Ms periodMs = 0;
    // From this time of the manual clock on the device's clock stands still, as a device that stopped, until
    // `resumesAt` when given: then it goes on from where it stood.
    std::optional<Ms> stallsAt;
    std::optional<Ms> resumesAt;
    // What the "probe" requests answer, in turn (0 once they run out).
    std::deque<double> probeAnswers;
    // Clips whose peaks the native engine does not hold.
    std::set<std::string, std::less<>> peaklessClips;
    // The take that "recordStop" gives.
    AudioClip take{"take", 2000};
    // The callback installed for a take stopped elsewhere.
    std::function<void()> recordingStopped;

    // While held, every request waits until released.
    void hold(bool held) { m_held = held; }
    // Lets the oldest waiting request go on; false when none waits.
    bool releaseOne();
    void releaseAll();
    std::size_t waiting() const { return m_waiting.size(); }

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<std::string> lines() const;
    // The lines of the requests of one action ("settings", ...), in order.
    std::vector<std::string> linesOf(const std::string& action) const;
    void clear() { m_calls.clear(); }

    bool ready() const override { return isReady; }
    std::optional<std::string> lastError() const override { return error; }
    QCoro::Task<QVariant> audio(QVariantMap request) override;
    QCoro::Task<QVariant> prepare(CueList cues) override;
    QCoro::Task<void> settings(ClickSettings click) override;
    void stopAudio() override;
    std::optional<double> heardPositionMs() const override;
    QCoro::Task<void> route(std::string lane, AudioRoute route) override;
    std::optional<std::vector<float>> peaks(const std::string& audioId, int count) override;
    QCoro::Task<void> startRecording() override;
    QCoro::Task<AudioClip> stopRecording() override;
    void cancelRecording() override;
    bool holdsUnstoredTake() const override { return m_unstoredTake; }
    void setRecordingStopped(std::function<void()> stopped) override {
        recordingStopped = std::move(stopped);
    }
    void clearRecordingStopped() override { recordingStopped = nullptr; }
    // The work runs at once.
    QCoro::Task<void> offUiThread(std::function<void()> work) override;
    // The hooks, as the one controller of the process holds them for every page.
    Hook onReady;
    Hook onRecovered;
    ErrorHook onError;
    int initializations = 0;
    void initialize() override { ++initializations; }
    void setOnReady(Hook ready) override { onReady = std::move(ready); }
    void clearOnReady(const Hook& own) override;
    void setOnRecovered(Hook recovered) override { onRecovered = std::move(recovered); }
    void setOnError(ErrorHook failed) override { onError = std::move(failed); }
    void clearOnError(const ErrorHook& own) override;
    std::unique_ptr<Listening> listen(std::function<void()> changed) override;
    // The controller notifying its listeners.
    void notify();

private:
    struct Admission;

    Admission admit();
    void answer(const std::string& action) const;
    void record(std::string line) { m_calls.push_back({m_clock.now(), std::move(line)}); }

    const ManualClock& m_clock;
    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    std::vector<Call> m_calls;
    std::optional<Ms> m_startedAt;
    // A failed stop keeps the take, as the controller does.
    bool m_unstoredTake = false;
    double m_startSeconds = 0;
    // A start with an offset goes on on the running time line, the song's time lying this much earlier.
    double m_offsetSeconds = 0;
    class Listener;
    std::vector<std::function<void()>*> m_listeners;
};

} // namespace vensara::test_support
