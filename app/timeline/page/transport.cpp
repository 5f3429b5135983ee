#include "transport.h"

#include "errors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>
#include <vector>

namespace vensara {

namespace {

bool hasClips(const CueList& cues) {
    return std::any_of(cues.begin(), cues.end(), [](const Cue& cue) {
        return cue.kind() == EventKind::audio || cue.kind() == EventKind::backing;
    });
}

std::string_view tagOf(const Cue& cue, bool midiChosen) {
    switch (cue.kind()) {
    case EventKind::note:
        return "MARKER";
    case EventKind::tempo:
        return "TEMPO";
    case EventKind::countIn:
        return "COUNT IN";
    case EventKind::metronome:
        return cue.on().value_or(false) ? "CLICK ON" : "CLICK OFF";
    case EventKind::lyric:
        return "LYRIC";
    case EventKind::audio:
    case EventKind::backing:
        return "AUDIO";
    default:
        return midiChosen ? "MIDI" : "NO OUTPUT";
    }
}

} // namespace

Transport::Transport(PageFields& fields, TransportHooks hooks, TransportEngine& engine, TransportMidi* midi,
                     std::shared_ptr<TransportClock> clock)
    : m_fields(fields)
    , m_hooks(std::move(hooks))
    , m_engine(engine)
    , m_midi(midi)
    , m_clock(std::move(clock))
    , m_stopwatch(m_clock->stopwatch()) {
    m_cursor.setCues(m_fields.cues);
    m_cursor.seek(m_fields.positionMs);
}

// What was handed over goes with the page.
Transport::~Transport() {
    if (m_cursorAhead && m_midi != nullptr) {
        m_midi->withdraw(m_clock->monotonicNow());
    }
}

std::shared_ptr<const TempoMap> Transport::grid() const {
    return TempoMap::of(m_fields.bpm, m_fields.beatsPerBar, m_fields.beatUnit, m_fields.cues,
                        m_fields.lengthMs);
}

TransportGuard Transport::nextGeneration() {
    ++m_life->generation;
    return guard();
}

bool Transport::midiChosen() const {
    return m_midi != nullptr && m_midi->chosen();
}

void Transport::rebuild() {
    if (m_hooks.rebuild) {
        m_hooks.rebuild();
    }
}

void Transport::message(const std::string& text, ReportKind kind) {
    m_fields.console.report(text, m_fields.positionMs, kind);
    rebuild();
}

void Transport::unawaited(QCoro::Task<> step, std::string prefix) {
    reportFailure(std::move(step), std::move(prefix), this, guard());
}

QCoro::Task<> Transport::reportFailure(QCoro::Task<> step, std::string prefix, Transport* transport,
                                       TransportGuard guard) {
    std::optional<std::string> failure;
    try {
        co_await step;
    } catch (const std::exception& error) {
        failure = textFormOf(error);
    }
    if (failure && guard.pageAlive()) {
        transport->message(prefix + *failure, ReportKind::failure);
    }
}

QCoro::Task<> Transport::play() {
    if (m_fields.recordBusy) {
        co_return;
    }
    if (m_playing || m_starting) {
        pause();
        co_return;
    }
    // Before the pre-roll is chosen, so that a count-in from the end counts into the song's start.
    if (m_fields.positionMs >= m_fields.lengthMs) {
        m_fields.positionMs = 0;
        m_cursor.seek(0);
    }
    TransportEngine& engine = m_engine;
    std::optional<CountLead> counted;
    if ((m_fields.liveMode || m_fields.countInEverywhere) && m_fields.countInSetting && !m_countInBeat) {
        m_starting = true;
        rebuild();
        const TransportGuard counting = nextGeneration();
        std::optional<std::string> failure;
        try {
            // Prepared before the count, so that the song follows it at once.
            if (engine.ready()) {
                QCoro::Task<QVariant> preparing = engine.prepare(m_fields.cues);
                co_await preparing;
            }
            if (counting) {
                QCoro::Task<std::optional<CountLead>> preRoll = countIn();
                counted = co_await preRoll;
            }
        } catch (const std::exception& error) {
            failure = textFormOf(error);
        }
        if (!counting.pageAlive()) {
            co_return;
        }
        if (failure) {
            // The pre-roll has put the engine back; a start cut short by Play or pause stays stopped.
            if (counting) {
                pause();
            }
            message("Could not start playback: " + *failure, ReportKind::failure);
            co_return;
        }
        if (!counting) {
            co_return;
        }
        m_starting = false;
        rebuild();
    }

    m_playStartMs = m_fields.positionMs;
    m_cursor.setCues(m_fields.cues);
    m_clickCursor.setCues(m_fields.cues);
    m_clickCursor.seek(m_fields.positionMs);
    const TransportGuard g = nextGeneration();
    m_starting = true;
    rebuild();

    // Made when sent: a seek while the start is under way moves the position.
    const auto startRequest = [this, &counted] {
        QVariantMap request{{"action", "start"}, {"time", static_cast<double>(m_fields.positionMs) / 1000.0}};
        if (counted) {
            request.insert("offset", static_cast<double>(counted->offsetMs) / 1000.0);
        }
        return request;
    };
    const std::string startFailed = "Could not start audio: ";
    std::string failedStep = "Could not start playback: ";
    std::optional<std::string> failure;
    try {
        if (!engine.ready()) {
            if (m_fields.metronome || hasClips(m_fields.cues)) {
                throw StateError(engine.lastError().value_or("Please wait for the audio engine."));
            }
        } else {
            // After a count the engine runs on: the song is placed on its time line first, and only then are
            // the lanes heard and the song's click sent, over the count's.
            if (counted) {
                failedStep = startFailed;
                QCoro::Task<QVariant> starting = engine.audio(startRequest());
                co_await starting;
                failedStep = "Could not start playback: ";
            } else {
                QCoro::Task<QVariant> preparing = engine.prepare(m_fields.cues);
                co_await preparing;
            }
            if (!g) {
                if (counted) {
                    engine.stopAudio();
                }
                co_return;
            }
            QCoro::Task<> mixing = applyMix();
            co_await mixing;
            if (!g) {
                co_return;
            }
            QCoro::Task<> clicking = sendTempo(m_fields.positionMs);
            co_await clicking;
            if (!g) {
                co_return;
            }
        }
        if (engine.ready() && !counted) {
            failedStep = startFailed;
            QCoro::Task<QVariant> starting = engine.audio(startRequest());
            co_await starting;
            if (!g) {
                engine.stopAudio();
                co_return;
            }
        }
    } catch (const std::exception& error) {
        failure = failedStep + textFormOf(error);
    }
    if (failure) {
        if (g.pageAlive()) {
            if (g) {
                pause();
            }
            message(*failure, ReportKind::failure);
        }
        co_return;
    }

    m_starting = false;
    // A seek while the start was under way moved the position the engine was started at.
    m_playStartMs = m_fields.positionMs;
    startPlayhead(engineFollows(counted ? counted->remainingMs : 0));
    m_playing = true;
    rebuild();
    if (m_hooks.transportChanged) {
        m_hooks.transportChanged();
    }
    tick();
    // A song shortened while it was being prepared may end on the first tick.
    if (!m_playing) {
        co_return;
    }
    m_playbackTicker = m_clock->every(kTickPeriod, [this] { tick(); });
    message(midiChosen() ? "Playing" : "Playing · no MIDI output");
}

void Transport::pause() {
    ++m_life->generation;
    m_starting = false;
    m_lastCountInKey.reset();
    m_countInBeat.reset();
    m_engine.stopAudio();
    m_playbackTicker.reset();
    m_stopwatch->stop();
    withdrawHanded();
    m_playing = false;
    if (m_hooks.transportChanged) {
        m_hooks.transportChanged();
    }
    if (m_midi != nullptr) {
        try {
            m_midi->silence();
        } catch (const std::exception& error) {
            m_fields.console.setStatus("Could not stop MIDI notes: " + textFormOf(error));
        }
    }
    rebuild();
    if (m_hooks.persist) {
        m_hooks.persist();
    }
}

void Transport::stop() {
    pause();
    seek(0);
    if (m_hooks.persist) {
        m_hooks.persist();
    }
}

// While cues are handed over, the cursor goes back to the first that has not gone out, which is where the
// playhead is.
void Transport::takeCues(bool atPlayhead) {
    const bool ahead = m_cursorAhead;
    withdrawHanded();
    m_cursor.setCues(m_fields.cues);
    m_clickCursor.setCues(m_fields.cues);
    if (atPlayhead) {
        if (!ahead) {
            m_cursor.seek(m_fields.positionMs);
        }
        m_clickCursor.seek(m_fields.positionMs);
    }
}

void Transport::seek(Ms ms) {
    withdrawHanded();
    m_fields.positionMs = std::clamp<Ms>(ms, 0, m_fields.lengthMs);
    rebuild();
    const Ms at = m_fields.positionMs;
    m_cursor.seek(at);
    m_clickCursor.seek(at);
    if (!m_playing) {
        return;
    }
    m_playStartMs = at;
    const bool engineReady = m_engine.ready();
    if (engineReady) {
        m_awaitedSeek = ++m_seeks;
    } else {
        startPlayhead(false);
    }
    if (m_midi != nullptr) {
        try {
            m_midi->silence();
        } catch (const std::exception& error) {
            message("Could not release MIDI notes: " + textFormOf(error), ReportKind::failure);
        }
    }
    if (engineReady) {
        unawaited(sendTempo(at), "Seek failed: ");
        unawaited(seekEngine(at, *m_awaitedSeek), "Seek failed: ");
    }
}

QCoro::Task<> Transport::seekEngine(Ms at, std::uint64_t seek) {
    const TransportGuard g = guard();
    std::exception_ptr failure;
    try {
        QCoro::Task<QVariant> seeking =
            m_engine.audio({{"action", "seek"}, {"time", static_cast<double>(at) / 1000.0}});
        co_await seeking;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer seek, start or pause has set the playhead already; after a failure it moves on at once.
    if (g && m_awaitedSeek == seek) {
        startPlayhead(!failure && engineFollows());
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool Transport::engineFollows(Ms leadInMs) {
    if (!m_engine.ready()) {
        return false;
    }
    const std::optional<double> heard = m_engine.heardPositionMs();
    if (!heard) {
        return false;
    }
    const double lag = static_cast<double>(m_playStartMs - leadInMs) - *heard;
    if (std::fabs(lag) <= static_cast<double>(kMaxEngineLagMs)) {
        return true;
    }
    // MIDI then goes out early by the output's latency: the performer is told once.
    if (!m_lagReported) {
        m_lagReported = true;
        message("The main output is heard " + std::to_string(std::lround(std::fabs(lag))) +
                (lag > 0 ? " ms late" : " ms early") +
                ", more than the page can follow: MIDI keeps the system's time.");
    }
    return false;
}

void Transport::startPlayhead(bool followEngine) {
    m_awaitedSeek.reset();
    m_followsEngine = followEngine;
    m_lastHeard.reset();
    m_heardMovedAtMs = 0;
    m_stopwatch->restart();
}

// Following what is heard, the playhead and the MIDI it hands out keep step with the audio however the
// device's clock runs against the system's.
std::optional<Ms> Transport::playheadMs() {
    const Ms elapsed = m_stopwatch->elapsedMs();
    if (!m_followsEngine) {
        return m_playStartMs + elapsed;
    }
    const std::optional<double> heard = m_engine.ready() ? m_engine.heardPositionMs() : std::nullopt;
    if (heard && heard != m_lastHeard) {
        if (m_lastHeard) {
            m_heardStepMs = std::clamp(*heard - *m_lastHeard, 0.0, static_cast<double>(kEngineStallMs));
        }
        m_lastHeard = heard;
        m_heardMovedAtMs = elapsed;
    }
    const Ms still = elapsed - m_heardMovedAtMs;
    // An output that has not moved on for longer than its period has stalled: the playhead goes on by the
    // stopwatch from where it was last heard, a period behind, so that a cycle that is merely late sends
    // nothing early and MIDI keeps its times through a stall. Once the output moves again, the playhead
    // waits for it where it is, so that no cue goes out twice.
    const bool stalled = static_cast<double>(still) > m_heardStepMs;
    const std::optional<double> at = stalled ? m_lastHeard.value_or(static_cast<double>(m_playStartMs)) +
                                                   static_cast<double>(still) - m_heardStepMs
                                             : heard;
    if (!at || *at < static_cast<double>(m_playStartMs)) {
        return std::nullopt;
    }
    return std::max(m_fields.positionMs, static_cast<Ms>(std::floor(*at)));
}

void Transport::jump(Ms ms) {
    seek(ms);
    if (m_hooks.persist) {
        m_hooks.persist();
    }
}

void Transport::goTo(const Cue& cue) {
    m_fields.selectedCueId = cue.id();
    seek(cue.timeMs());
}

bool Transport::step(bool forward) {
    const Ms at = m_fields.positionMs;
    if (m_playing) {
        const std::vector<Cue> points = jumpPoints(m_fields.cues, m_fields.jumpTarget);
        std::optional<Cue> target;
        if (forward) {
            const auto next =
                std::find_if(points.begin(), points.end(), [&](const Cue& p) { return p.timeMs() > at; });
            if (next != points.end()) {
                target = *next;
            }
        } else {
            // A step back just after a point goes to the point before it.
            const auto before = std::find_if(points.rbegin(), points.rend(),
                                             [&](const Cue& p) { return p.timeMs() < at - 250; });
            if (before != points.rend()) {
                target = *before;
            }
        }
        if (!target) {
            return false;
        }
        goTo(*target);
        return true;
    }
    if (!m_fields.metronome) {
        seek(forward ? at + 1000 : at - 1000);
        return true;
    }
    const auto map = grid();
    const std::optional<Ms> beat = forward ? map->nextBeat(at) : map->previousBeat(at);
    if (!beat) {
        return false;
    }
    seek(*beat);
    return true;
}

void Transport::tick() {
    const std::optional<Ms> playhead = m_awaitedSeek ? std::nullopt : playheadMs();
    if (!playhead) {
        return; // the engine's output is not heard at the play position yet
    }
    const Ms now = std::min(m_fields.lengthMs, *playhead);
    const TransportMidi::Clock::time_point at = m_clock->monotonicNow();
    try {
        emitCues(now, at);
    } catch (const std::exception& error) {
        message("MIDI event failed: " + textFormOf(error), ReportKind::failure);
    }
    stampDue(now, at);
    switchClick(now);
    const std::optional<CountingIn> counting = grid()->countingInAt(m_fields.cues, now);
    m_fields.positionMs = now;
    m_countInBeat = counting ? std::optional<int>(counting->phase.number) : std::nullopt;
    rebuild();
    if (now == m_fields.lengthMs) {
        // Nothing is handed over past the end: what is left is due now and goes out before the silencing.
        stampDue(now, TransportMidi::Clock::time_point::max());
        m_cursorAhead = false;
        pause();
    }
}

void Transport::emitCues(Ms now, TransportMidi::Clock::time_point at) {
    const bool chosen = midiChosen();
    // Nothing is handed ahead while the playhead follows what is heard, stalled or not: the output may come
    // back behind the stopwatch, and a cue handed ahead of it would land early. Never behind the cursor:
    // moving it back would hand its cues over again.
    const Ms horizon = std::max(m_cursor.position(),
                                std::min(m_fields.lengthMs, now + (m_followsEngine ? 0 : kLookAheadMs)));
    for (const Cue& cue : m_cursor.advance(horizon)) {
        TransportMidi::Clock::time_point due =
            at + std::chrono::milliseconds(std::max<Ms>(cue.timeMs() - now, 0));
        if (m_lastDue) {
            due = std::max(due, *m_lastDue);
        }
        m_lastDue = due;
        HandedCue handed{cue, due, std::nullopt};
        if (isMidi(cue.kind()) && chosen) {
            try {
                for (const MidiMessage& midiMessage : cue.midiMessages()) {
                    const std::vector<std::uint8_t> bytes = midiMessage.bytes();
                    m_midi->send(bytes, due);
                }
            } catch (const std::exception& error) {
                handed.failure = "Could not send " + cue.name() + ": " + textFormOf(error);
            }
        }
        m_handed.push_back(std::move(handed));
    }
    m_cursorAhead = true;
}

void Transport::stampDue(Ms now, TransportMidi::Clock::time_point at) {
    while (!m_handed.empty() && m_handed.front().cue.timeMs() <= now && m_handed.front().due <= at) {
        const HandedCue handed = std::move(m_handed.front());
        m_handed.pop_front();
        if (handed.failure) {
            message(*handed.failure, ReportKind::failure);
        }
        stampCue(handed.cue);
    }
}

void Transport::withdrawHanded() {
    if (!m_cursorAhead) {
        return;
    }
    m_cursorAhead = false;
    // What the playhead has reached goes out, also when its due time (lagging behind what is heard) has not
    // come yet.
    TransportMidi::Clock::time_point from = m_clock->monotonicNow();
    for (const HandedCue& handed : m_handed) {
        if (handed.cue.timeMs() > m_fields.positionMs) {
            break;
        }
        from = std::max(from, handed.due);
    }
    const TransportMidi::Clock::time_point sentUpTo = m_midi != nullptr ? m_midi->withdraw(from) : from;
    // Due times rise with the cues' times, so what went out is the front of the line.
    std::optional<Ms> firstWithdrawn;
    Ms sentThrough = m_fields.positionMs;
    for (const HandedCue& handed : m_handed) {
        if (handed.due > sentUpTo) {
            firstWithdrawn = handed.cue.timeMs();
            break;
        }
        sentThrough = std::max(sentThrough, handed.cue.timeMs());
    }
    stampDue(sentThrough, sentUpTo);
    m_handed.clear();
    m_lastDue = sentUpTo;
    // A cue taken back at or before the playhead (when the MIDI output answered for less) goes out on the
    // next hand-over.
    if (firstWithdrawn && *firstWithdrawn <= sentThrough) {
        m_cursor.seek(*firstWithdrawn);
    } else {
        m_cursor.seekAfter(sentThrough);
    }
}

void Transport::stampCue(const Cue& cue) {
    std::string line(tagOf(cue, midiChosen()));
    line += "  " + timecode(cue.timeMs()) + "  " + cue.name() + " · ";
    line += label(cue.kind());
    m_fields.console.addCueLine(std::move(line));
}

} // namespace vensara
