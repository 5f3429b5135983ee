/*
 * Starts the native engine, carries requests to it and closes it in an order that lets suspended
 * callers finish. The public calls prepare, settings and route build request maps for audio(),
 * which runs "prepare" and "probe" as coroutines and hands the rest to runAction. Queued prepares
 * are chained through m_prepareTail, and file work goes through offLoop, which counts it in
 * m_workInFlight. close() first drops the native engine and then waits for both, so code that
 * resumes late fails in requireNative. Requests work only between a successful initialize() and
 * the close.
 */
#include "audio_engine.h"

#include "audio_requests.h"
#include "errors.h"
#include "windows_midi_worker.h"

#include <coroutine>
#include <exception>
#include <utility>

namespace vensara {

// The end of one queued "prepare" run. Waiters resume from the loop, after the finished run's own caller
// has seen its outcome, so that callers see their outcomes in the order of their calls.
class AudioEngine::Completion {
public:
    // With done set, the first prepare finds a finished predecessor and goes on without
    // suspending.
    explicit Completion(AudioLoop& loop, bool done = false)
        : m_loop(loop)
        , m_done(done) {}

    // m_done is set first, so a later wait() does not suspend. The list is emptied by the
    // exchange, so each handle is posted once even if finish() is called again.
    void finish() {
        m_done = true;
        for (std::coroutine_handle<> waiting : std::exchange(m_waiting, {})) {
            m_loop.post([waiting] { waiting.resume(); });
        }
    }

    // The awaiter holds the completion by address: the coroutine machinery may copy what it awaits.
    class Waiter {
    public:
        explicit Waiter(Completion& completion)
            : m_completion(completion) {}
        bool await_ready() const noexcept { return m_completion.m_done; }
        void await_suspend(std::coroutine_handle<> waiting) { m_completion.m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}

    private:
        Completion& m_completion;
    };

    Waiter wait() { return Waiter(*this); }
    bool done() const { return m_done; }

private:
    AudioLoop& m_loop;
    bool m_done;
    std::vector<std::coroutine_handle<>> m_waiting;
};

namespace {

// Awaits work on the loop's worker; the work's exception is thrown where the caller resumes.
class OffLoopTurn {
public:
    OffLoopTurn(AudioLoop& loop, std::function<void()> work)
        : m_loop(loop)
        , m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // The first function runs on the worker and the second on the loop. The first holds its
        // own share of m_failure, so storing an exception never touches the coroutine's frame,
        // which may be gone by then.
        m_loop.offLoop(
            [work = std::move(m_work), failure = m_failure] {
                try {
                    work();
                } catch (...) {
                    *failure = std::current_exception();
                }
            },
            [waiting] { waiting.resume(); });
    }
    void await_resume() const {
        if (*m_failure) {
            std::rethrow_exception(*m_failure);
        }
    }

private:
    AudioLoop& m_loop;
    std::function<void()> m_work;
    std::shared_ptr<std::exception_ptr> m_failure = std::make_shared<std::exception_ptr>();
};

// Cues count in milliseconds and requests in seconds: an offset of 2500 ms becomes a crop of 2.5.
// The casts to double keep the fraction.
QVariantMap clipMap(const Cue& cue) {
    const bool audioCue = cue.kind() == EventKind::audio;
    return {
        {"id", QString::fromStdString(cue.audioId().value_or(""))},
        {"key", QString::fromStdString(cue.id())},
        {"lane", QString::fromStdString(audioCue ? cue.audioLane() : cue.laneId())},
        {"name", QString::fromStdString(cue.name())},
        {"time", static_cast<double>(cue.timeMs()) / 1000.0},
        {"crop", static_cast<double>(cue.offsetMs()) / 1000.0},
        {"heard", static_cast<double>(cue.spanMs()) / 1000.0},
    };
}

} // namespace

// Nothing is loaded here: the folder is kept in the opener, which initialize() calls.
AudioEngine::AudioEngine(std::filesystem::path engineFolder, QObject* parent)
    : AudioEngine([engineFolder] { return NativeAudio::open(engineFolder); }, AudioStore(), makeQtAudioLoop(),
                  parent) {}

// The first Completion is built from *m_loop, so m_loop must stay declared before m_prepareTail in
// the class.
AudioEngine::AudioEngine(NativeOpener open, AudioStore store, std::unique_ptr<AudioLoop> loop,
                         QObject* parent)
    : QObject(parent)
    , m_open(std::move(open))
    , m_audioStore(std::move(store))
    , m_loop(std::move(loop))
    , m_prepareTail(std::make_shared<Completion>(*m_loop, true)) {}

AudioEngine::~AudioEngine() {
    // An engine left running would go on playing for the rest of the process.
    closeNow();
}

QCoro::Task<void> AudioEngine::initialize() {
    // The flag is set before the attempt, so a failed start is not tried again by a later call.
    if (m_initStarted) {
        co_return;
    }
    m_initStarted = true;
    try {
        std::shared_ptr<NativeAudio> native = m_open();
        if (!native || !native->init()) {
            throw StateError("The audio engine could not be started.");
        }
        // Stored only after init() succeeded, so requireNative never lets a request through to an
        // engine that did not start.
        m_native = std::move(native);
        m_loop->startRepeating(kHealthCheckPeriod, [this] { watch(); });
        // Must precede the refresh below, which returns at once while m_ready is false.
        m_ready = true;
        m_routingAvailable = true;
        QCoro::Task<void> refresh = refreshAudioDevices(); // runs on by itself
        if (m_onReady && *m_onReady) {
            (*m_onReady)();
        }
        changedUnlessClosed();
    } catch (...) {
        audioFail("Could not start audio: " + failureText(std::current_exception()));
    }
}

QCoro::Task<QVariant> AudioEngine::audio(QVariantMap request) {
    requireNative();
    if (audio_request::actionOf(request) == "prepare") {
        // The clips are read in full before runPrepare begins, so a malformed entry throws while
        // m_clips still holds the previous set.
        QCoro::Task<QVariant> run = runPrepare(readClips(request));
        co_return co_await std::move(run);
    }
    if (audio_request::actionOf(request) == "probe") {
        QCoro::Task<QVariant> run = probe(audio_request::text(request, "probe", "id"));
        co_return co_await std::move(run);
    }
    co_return runAction(request);
}

QCoro::Task<QVariant> AudioEngine::prepare(CueList cues) {
    QVariantList clips;
    for (const Cue& cue : cues) {
        if (cue.kind() == EventKind::audio || cue.kind() == EventKind::backing) {
            clips.push_back(clipMap(cue));
        }
    }
    // Built before the wait, so a queued run prepares the cues as they were when it was called.
    QVariantMap request{{"action", "prepare"}, {"clips", clips}};
    // Each call takes the old tail to wait on and leaves its own in place. For calls A, B and C, B
    // waits for A and C for B. No suspension may come between the exchange and the copy into mine,
    // or another call's tail could be picked up.
    const std::shared_ptr<Completion> previous =
        std::exchange(m_prepareTail, std::make_shared<Completion>(*m_loop));
    const std::shared_ptr<Completion> mine = m_prepareTail;
    Completion::Waiter waiting = previous->wait();
    co_await waiting;
    QVariant answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<QVariant> run = audio(std::move(request));
        answer = co_await std::move(run);
    } catch (...) {
        // Held back so that finish() runs after a failure too; otherwise the next prepare and
        // close() would wait forever.
        failure = std::current_exception();
    }
    mine->finish();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return answer;
}

QCoro::Task<void> AudioEngine::settings(ClickSettings click) {
    // Returns quietly before the start. After a close m_ready is still true, so the request goes
    // on to audio() and throws there.
    if (!m_ready) {
        co_return;
    }
    QVariantMap request{
        {"action", "settings"},
        {"bpm", click.bpm},
        {"beatsPerBar", click.beatsPerBar},
        {"beatUnit", click.beatUnit},
        {"enabled", click.enabled},
        {"duration", static_cast<double>(click.lengthMs) / 1000.0},
        {"beatOrigin", click.beatOriginSeconds},
        {"beatIndex", static_cast<qlonglong>(click.beatIndex)},
        {"cymbal", click.cymbal},
    };
    QCoro::Task<QVariant> sent = audio(std::move(request));
    co_await std::move(sent);
}

QCoro::Task<void> AudioEngine::route(std::string lane, AudioRoute route) {
    if (!m_ready) {
        co_return;
    }
    QVariantMap request{
        {"action", "route"},
        {"lane", QString::fromStdString(lane)},
        {"route", QString::fromStdString(route.encode())},
    };
    QCoro::Task<QVariant> sent = audio(std::move(request));
    co_await std::move(sent);
}

void AudioEngine::stopAudio() {
    sendAndForget("stop");
}

void AudioEngine::stopPreview() {
    sendAndForget("stopPreview");
}

void AudioEngine::cancelRecording() {
    sendAndForget("recordCancel");
}

// The request's native call happens now; the caller has nothing to do about its failure.
void AudioEngine::sendAndForget(const char* action) {
    // m_native is tested as well because closing resets it but leaves m_ready set.
    if (!m_ready || !m_native) {
        return;
    }
    try {
        // Calls runAction directly and not through audio(), so no coroutine is left behind when
        // the destructor gets here by way of closeNow().
        runAction({{"action", action}});
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> AudioEngine::close() {
    closeNow();
    // Work on the worker and queued "prepare" runs resume their callers from the loop, which goes with the
    // engine: it lives until they have run, or their frames would never finish.
    while (true) {
        // Both conditions are tested again after each wait, since callers that resumed may have
        // started more work or queued another prepare.
        if (m_workInFlight > 0) {
            if (!m_workDrained) {
                m_workDrained = std::make_shared<Completion>(*m_loop);
            }
            // The local copy keeps the completion alive, because offLoop clears m_workDrained
            // before the waiters resume.
            const std::shared_ptr<Completion> drained = m_workDrained;
            co_await drained->wait();
            continue;
        }
        // Looking at the last run is enough: it finishes only after the one before it has.
        const std::shared_ptr<Completion> tail = m_prepareTail;
        if (!tail->done()) {
            co_await tail->wait();
            continue;
        }
        break;
    }
}

void AudioEngine::closeNow() {
    if (m_closeStarted) {
        return;
    }
    m_closeStarted = true;
    m_loop->stopRepeating();
    // These three requests need m_native, so they come before the reset. The repeating check is
    // already off and cannot restart the engine in between.
    stopAudio();
    stopPreview();
    cancelRecording();
    // From here audioFail and changedUnlessClosed do nothing, so the shutdown itself reports
    // nothing to listeners.
    m_closed = true;
    if (m_native) {
        try {
            m_native->shutdown();
        } catch (const std::exception&) {
            // An engine without a shutdown has nothing more to release here; the handle goes all the same.
        }
    }
    m_native.reset();
    m_loadedClips.clear();
}

void AudioEngine::dispose() {
    closeNow();
    disconnect(this, &AudioEngine::changed, nullptr, nullptr);
}

void AudioEngine::changedUnlessClosed() {
    if (!m_closed) {
        emit changed();
    }
}

void AudioEngine::audioFail(const std::string& text) {
    if (m_closed) {
        return;
    }
    // Stored before the hook and the signal, so both can already read it through lastError().
    m_lastError = text;
    if (m_onError && *m_onError) {
        (*m_onError)(text);
    }
    changedUnlessClosed();
}

// Coroutines call this again after a suspension, because a close may have dropped the engine while
// they waited.
void AudioEngine::requireNative() const {
    if (!m_native) {
        throw StateError("The audio engine is not ready yet.");
    }
}

QCoro::Task<void> AudioEngine::offLoop(std::function<void()> work) {
    // Counted before the suspension, so a close that begins while the work runs sees it.
    ++m_workInFlight;
    std::exception_ptr failure;
    try {
        OffLoopTurn turn(*m_loop, std::move(work));
        co_await turn;
    } catch (...) {
        failure = std::current_exception();
    }
    // The count drops before any rethrow, so failed work also releases a waiting close. With two
    // jobs running, only the second to resume brings it to 0 and finishes m_workDrained.
    if (--m_workInFlight == 0 && m_workDrained) {
        std::exchange(m_workDrained, nullptr)->finish();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vensara
