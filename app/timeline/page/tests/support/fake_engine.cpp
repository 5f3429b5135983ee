/*
 * Plays the audio engine for page tests without any sound. The coroutine requests that stand for
 * engine work first record a line, then wait in admit while the engine is held, and last call
 * answer, which throws if the test listed the action as failing. The position heard is not played
 * but computed from the manual clock and the last start, so a test can stall it, slow it down or
 * make it move in steps.
 */
#include "fake_engine.h"

#include "errors.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vensara::test_support {

namespace {

// %g keeps six significant digits and drops trailing zeros, so 2.0 is written as 2 and 0.5 as 0.5,
// which keeps the expected lines short.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

// Awaiting this passes straight through unless the engine is held at that moment; otherwise the
// coroutine's handle joins the back of the queue.
struct FakeEngine::Admission {
    FakeEngine* engine;

    bool await_ready() const noexcept { return !engine->m_held; }
    void await_suspend(std::coroutine_handle<> waiting) { engine->m_waiting.push_back(waiting); }
    void await_resume() const noexcept {}
};

FakeEngine::Admission FakeEngine::admit() {
    return Admission{this};
}

bool FakeEngine::releaseOne() {
    if (m_waiting.empty()) {
        return false;
    }
    const std::coroutine_handle<> next = m_waiting.front();
    // Taken off the queue before resuming, because the resumed coroutine can make new requests
    // that join the same queue.
    m_waiting.pop_front();
    next.resume();
    return true;
}

void FakeEngine::releaseAll() {
    // Cleared first, so requests made by the resumed coroutines pass at once instead of waiting
    // again.
    m_held = false;
    while (releaseOne()) {
    }
}

void FakeEngine::answer(const std::string& action) const {
    // Looked up after the wait, so a test can still change the outcome of a request that is being
    // held.
    if (failing.contains(action)) {
        throw StateError("boom");
    }
}

std::vector<std::string> FakeEngine::lines() const {
    std::vector<std::string> all;
    for (const Call& call : m_calls) {
        all.push_back(call.line);
    }
    return all;
}

std::vector<std::string> FakeEngine::linesOf(const std::string& action) const {
    std::vector<std::string> matching;
    for (const Call& call : m_calls) {
        // Compares the beginning of the line, so "record" would match recordStart, recordStop and
        // recordCancel alike.
        if (call.line.rfind(action, 0) == 0) {
            matching.push_back(call.line);
        }
    }
    return matching;
}

QCoro::Task<QVariant> FakeEngine::audio(QVariantMap request) {
    const std::string action = request.value("action").toString().toStdString();
    std::string line = action;
    if (action == "mix") {
        const QVariantMap lanes = request.value("lanes").toMap();
        for (auto lane = lanes.begin(); lane != lanes.end(); ++lane) {
            line += " " + lane.key().toStdString() + "=" + number(lane.value().toDouble());
        }
        line += " click=" + number(request.value("metronomeVolume").toDouble());
    } else if (action == "probe") {
        line += " " + request.value("id").toString().toStdString();
    } else if (action == "start" || action == "seek") {
        const double seconds = request.value("time").toDouble();
        line += " " + number(seconds);
        const double offset = request.value("offset").toDouble();
        if (offset != 0) {
            line += " offset " + number(offset);
        }
        // With a start at 10 s running, a start with offset 3 keeps the 10 s and the clock time of
        // that start, and the position heard drops by 3000 ms. With nothing running, the offset is
        // ignored and a new time line begins.
        if (offset != 0 && m_startedAt) {
            m_offsetSeconds = offset;
        } else {
            m_startSeconds = seconds;
            m_offsetSeconds = 0;
            m_startedAt = m_clock.now();
        }
    }
    record(line);
    co_await admit();
    answer(action);
    if (action == "probe") {
        // Reached after answer, so a failing probe uses up none of the prepared lengths.
        const double length = probeAnswers.empty() ? 0.0 : probeAnswers.front();
        if (!probeAnswers.empty()) {
            probeAnswers.pop_front();
        }
        co_return QVariant(length);
    }
    co_return QVariant(true);
}

QCoro::Task<QVariant> FakeEngine::prepare(CueList cues) {
    std::string line = "prepare";
    for (const Cue& cue : cues) {
        if (cue.kind() == EventKind::audio || cue.kind() == EventKind::backing) {
            line += " " + cue.id();
        }
    }
    record(line);
    co_await admit();
    answer("prepare");
    co_return QVariant(true);
}

QCoro::Task<void> FakeEngine::settings(ClickSettings click) {
    std::string line = "settings ";
    line += click.enabled ? "on" : "off";
    line += " beat " + std::to_string(click.beatIndex) + " from " + number(click.beatOriginSeconds) + " at " +
            number(click.bpm) + " " + std::to_string(click.beatsPerBar) + "/" +
            std::to_string(click.beatUnit);
    if (click.cymbal) {
        line += " cymbal";
    }
    record(line);
    co_await admit();
    answer("settings");
}

void FakeEngine::stopAudio() {
    // An engine that is not ready leaves no line and keeps its time line. Otherwise the position
    // heard becomes nullopt until the next start.
    if (isReady) {
        record("stop");
        m_startedAt.reset();
    }
}

std::optional<double> FakeEngine::heardPositionMs() const {
    if (!m_startedAt) {
        return std::nullopt;
    }
    Ms now = m_clock.now();
    if (stallsAt) {
        // A stall that began before the start counts only from the start on.
        const Ms from = std::max(*stallsAt, *m_startedAt);
        const Ms until = resumesAt ? std::max(*resumesAt, from) : now;
        // Takes the stalled time out of the clock. Started at 0, stalled from 1000 to 3000 and
        // read at 5000, this gives 3000; before the stall begins the difference is negative and
        // nothing is taken off.
        now -= std::max<Ms>(0, std::min(now, until) - from);
    }
    double played = static_cast<double>(now - *m_startedAt) * clockRate;
    if (periodMs > 0) {
        // Rounds down to whole periods: with a period of 20, 50 ms played counts as 40.
        played = std::floor(played / static_cast<double>(periodMs)) * static_cast<double>(periodMs);
    }
    return (m_startSeconds - m_offsetSeconds) * 1000.0 + played - static_cast<double>(startLeadMs);
}

QCoro::Task<void> FakeEngine::route(std::string lane, AudioRoute route) {
    record("route " + lane + " " + route.encode());
    co_await admit();
    answer("route");
}

std::optional<std::vector<float>> FakeEngine::peaks(const std::string& audioId, int count) {
    record("peaks " + audioId + " " + std::to_string(count));
    if (peaklessClips.contains(audioId)) {
        return std::nullopt;
    }
    // Two values for each of the count peaks, all silent.
    return std::vector<float>(static_cast<std::size_t>(count) * 2, 0.0F);
}

QCoro::Task<void> FakeEngine::offUiThread(std::function<void()> work) {
    work();
    co_return;
}

QCoro::Task<void> FakeEngine::startRecording() {
    record("recordStart");
    m_unstoredTake = false;
    co_await admit();
    answer("recordStart");
}

QCoro::Task<AudioClip> FakeEngine::stopRecording() {
    record("recordStop");
    co_await admit();
    // Set before answer, which may throw and end the coroutine here. After a failed stop the flag
    // stays until a new recording, a cancel or a stop that succeeds.
    m_unstoredTake = failing.contains("recordStop");
    answer("recordStop");
    co_return take;
}

void FakeEngine::cancelRecording() {
    record("recordCancel");
    m_unstoredTake = false;
}

void FakeEngine::clearOnReady(const Hook& own) {
    // Removes the hook only if it is still the caller's own, so a page that closes late leaves the
    // hook of its successor in place.
    if (own && onReady == own) {
        onReady.reset();
    }
}

void FakeEngine::clearOnError(const ErrorHook& own) {
    if (own && onError == own) {
        onError.reset();
    }
}

// Registers the address of its own callback, so it must stay where it was made, and the engine
// must outlive it because the destructor takes that address out again.
class FakeEngine::Listener final : public Listening {
public:
    Listener(FakeEngine& engine, std::function<void()> changed)
        : m_engine(engine)
        , m_changed(std::move(changed)) {
        m_engine.m_listeners.push_back(&m_changed);
    }
    ~Listener() override { std::erase(m_engine.m_listeners, &m_changed); }

private:
    FakeEngine& m_engine;
    std::function<void()> m_changed;
};

std::unique_ptr<Listening> FakeEngine::listen(std::function<void()> changed) {
    return std::make_unique<Listener>(*this, std::move(changed));
}

void FakeEngine::notify() {
    // Walks a copy of the list, so a listener added during the round is first called in the next
    // one.
    for (std::function<void()>* listener : std::vector(m_listeners)) {
        (*listener)();
    }
}

} // namespace vensara::test_support
