// The click: its settings for any time of the song, the pre-roll count-in, in-song count-ins, and the tempo
// and click controls.
#include "transport.h"

#include "errors.h"
#include "rounding.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

namespace vensara {

namespace {

// The engine's "mix" request: the lanes' own volumes, or every lane silent.
QVariantMap mixRequest(const LaneList& lanes, double metronomeVolume, bool silent) {
    QVariantMap volumes;
    for (const TimelineLane& lane : lanes) {
        volumes.insert(QString::fromStdString(lane.id), silent ? 0.0 : lane.volume);
    }
    return {{"action", "mix"}, {"lanes", volumes}, {"metronomeVolume", metronomeVolume}};
}

// A click setting takes effect where the engine renders, ahead of what is heard by the output's latency and
// up to a period, and the next chance to send one comes a tick later. So a switch for a beat is decided once
// the time heard has passed half way from the beat before it: that beat's click has been rendered by then,
// and the switch is in time for any output whose latency, period and tick together stay below half a beat.
// The first beat has no click before it to wait for.
Ms switchHorizon(const TempoMap& map, Ms now, Ms limit) {
    const std::optional<Ms> next = map.nextBeat(now);
    if (!next) {
        return std::max(now, limit);
    }
    const std::optional<Ms> previous = map.previousBeat(*next);
    return !previous || 2 * now >= *previous + *next ? std::min(*next, limit) : now;
}

} // namespace

bool Transport::clickAt(Ms t) const {
    return metronomeAt(m_fields.cues, t, m_fields.metronome);
}

QCoro::Task<> Transport::sendClick(bool on, std::int64_t beatIndex, Ms originMs, double tempo, bool cymbal) {
    if (!m_engine.ready()) {
        co_return;
    }
    const ClickSettings click{on,
                              m_fields.lengthMs,
                              beatIndex,
                              m_fields.beatUnit,
                              m_fields.beatsPerBar,
                              tempo,
                              static_cast<double>(originMs) / 1000.0,
                              cymbal};
    QCoro::Task<> sending = m_engine.settings(click);
    co_await sending;
}

QCoro::Task<> Transport::sendTempo(Ms t) {
    if (preRolling()) {
        co_return; // the count keeps its click; the song's start sends the song's
    }
    // The song's own click replaces any count-in click, so the next tick switches a count-in that still
    // sounds back on, and the switches the click cursor has already passed are sent again.
    m_lastCountInKey.reset();
    if (t < m_clickCursor.position()) {
        m_clickCursor.seek(t);
    }
    const auto map = grid();
    const BeatAnchor anchor = map->anchorAt(t);
    QCoro::Task<> sending =
        sendClick(clickAt(t), static_cast<std::int64_t>(anchor.index), anchor.timeMs, map->bpmAt(t));
    co_await sending;
}

void Transport::startMix() {
    unawaited(applyMix(), "");
}

QCoro::Task<> Transport::applyMix() {
    if (!m_engine.ready() || preRolling()) {
        co_return; // the count keeps every lane silent; the song's start sends the mix
    }
    QCoro::Task<QVariant> mixing =
        m_engine.audio(mixRequest(m_fields.lanes, m_fields.metronomeVolume, false));
    co_await mixing;
}

Ms Transport::clickHorizon(Ms now) const {
    if (!m_engine.ready()) {
        return now;
    }
    return switchHorizon(*grid(), now, m_fields.lengthMs);
}

void Transport::switchClick(Ms now) {
    const Ms horizon = clickHorizon(now);
    bool changes = false;
    for (const Cue& cue : m_clickCursor.advance(horizon)) {
        changes = changes || cue.kind() == EventKind::tempo || cue.kind() == EventKind::metronome;
    }
    const std::optional<CountingIn> counting = grid()->countingInAt(m_fields.cues, horizon);
    const std::optional<std::string> before = m_lastCountInKey;
    applyCountIn(horizon, counting);
    // A count-in that sounds keeps its own click; its end sends the song's click with every change in it.
    const bool switched = m_lastCountInKey != before;
    if (changes && !counting && !switched && m_engine.ready()) {
        unawaited(sendTempo(horizon), "Tempo change failed: ");
    }
}

void Transport::applyCountIn(Ms time, const std::optional<CountingIn>& counting) {
    std::optional<std::string> key;
    if (counting) {
        key = counting->cue.id() + ":" + counting->phase.phase;
    }
    if (key == m_lastCountInKey) {
        return;
    }
    m_lastCountInKey = key;
    if (!m_engine.ready()) {
        return;
    }
    if (!counting) {
        unawaited(sendTempo(time), "Count-in failed: ");
        return;
    }
    const CountInPhase& phase = counting->phase;
    // A count clicks on the song's own beats. Counted from the last of them up to `time` (the beat a switch
    // ahead of time is sent for), its long cymbal keeps silent before that beat instead of ringing from the
    // middle of the beat the switch is sent in.
    BeatAnchor from{phase.beatMs, phase.beatIndex};
    if (phase.phase == "count") {
        const auto map = grid();
        if (const std::optional<Ms> beat = map->previousBeat(time + 1); beat && *beat > phase.beatMs) {
            from = {*beat, map->beatIndexAtOrAfter(*beat)};
        }
    }
    unawaited(sendClick(true, static_cast<std::int64_t>(from.index), from.timeMs, phase.tempo, true),
              "Count-in failed: ");
}

QCoro::Task<std::optional<Transport::CountLead>> Transport::countIn() {
    if (!m_fields.countInSetting || !m_engine.ready()) {
        co_return std::nullopt;
    }
    const std::shared_ptr<const TempoMap> map = grid();
    const std::vector<Ms>& beats = map->beats();
    if (beats.empty()) {
        co_return std::nullopt;
    }
    const CountIn style = *m_fields.countInSetting;
    const std::vector<Ms> run = map->runFrom(m_fields.positionMs, map->beatsFor(style));
    if (run.empty()) {
        co_return std::nullopt;
    }
    const Ms first = run.front();
    const std::size_t following = map->beatIndexAtOrAfter(first) + run.size();
    const Ms end = following < beats.size()
                       ? beats[following]
                       : run.back() + roundHalfAwayFromZero(map->beatLengthAt(run.back())).value_or(0);

    // What the steps after a wait may use even when the page is gone.
    const TransportGuard guard = this->guard();
    TransportEngine& engine = m_engine;
    const std::shared_ptr<TransportClock> clock = m_clock;

    std::exception_ptr failure;
    std::optional<CountLead> lead;
    m_preRollGeneration = m_life->generation;
    try {
        QCoro::Task<QVariant> muting =
            engine.audio(mixRequest(m_fields.lanes, m_fields.metronomeVolume, true));
        co_await muting;
        if (guard) {
            QCoro::Task<QVariant> starting =
                engine.audio({{"action", "start"}, {"time", static_cast<double>(first) / 1000.0}});
            co_await starting;
        }
        // The count shows the beat being heard: the engine's output reaches `first` a start lead and its
        // latency after the start. Without a position from the engine the stopwatch stands in for it.
        const std::unique_ptr<Stopwatch> watch = clock->stopwatch();
        watch->restart();
        const auto heardAt = [&] {
            const std::optional<double> heard = guard ? engine.heardPositionMs() : std::nullopt;
            return heard ? static_cast<Ms>(std::floor(*heard)) : first + watch->elapsedMs();
        };
        // The click is sent again for every beat, so that nothing sent meanwhile silences the count.
        std::optional<Ms> clickedBeat;
        while (guard) {
            const Ms at = heardAt();
            // Half way through the last beat the song's start is due, as any other switch of the click.
            if (switchHorizon(*map, at, end) >= end) {
                lead = CountLead{end - m_fields.positionMs, std::max<Ms>(end - at, 0)};
                break;
            }
            const Ms ahead = switchHorizon(*map, at, end - 1);
            const std::optional<CountInPhase> switching = map->phaseOf(run, style, ahead, end);
            const std::optional<Ms> beat = map->previousBeat(ahead + 1);
            if (switching && beat != clickedBeat) {
                clickedBeat = beat;
                QCoro::Task<> clicking = sendClick(true, static_cast<std::int64_t>(switching->beatIndex),
                                                   switching->beatMs, switching->tempo, true);
                co_await clicking;
                if (!guard) {
                    break;
                }
            }
            const std::optional<CountInPhase> shown = map->phaseOf(run, style, heardAt(), end);
            if (shown && shown->number != m_countInBeat) {
                m_countInBeat = shown->number;
                rebuild();
            }
            QCoro::Task<> waiting = clock->sleep(kCountInStep);
            co_await waiting;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (guard) {
        m_preRollGeneration.reset();
    }
    if (lead && !failure && guard) {
        co_return lead;
    }

    // Put back even when a Play or pause ended the count early, unless a newer start already runs: it has
    // its own audio, mix and click, which these steps would undo. A page that is gone has nothing to put
    // back beyond the audio.
    const bool superseded = guard.pageAlive() && !guard && (m_starting || m_playing);
    if (superseded) {
        co_return std::nullopt;
    }
    engine.stopAudio();
    if (guard.pageAlive()) {
        m_countInBeat.reset();
        rebuild();
        try {
            QCoro::Task<> mixing = applyMix();
            co_await mixing;
            if (guard.pageAlive()) {
                QCoro::Task<> clicking = sendTempo(m_fields.positionMs);
                co_await clicking;
            }
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::nullopt;
}

void Transport::updateMetronome(std::optional<bool> enabled) {
    const std::string typed = text::trimmed(m_fields.bpmField);
    int parsed = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), parsed);
    const bool valid = error == std::errc() && end == typed.data() + typed.size() && !typed.empty() &&
                       parsed >= 20 && parsed <= 300;
    if (!valid) {
        m_fields.bpmField = std::to_string(m_fields.bpm);
        if (!enabled) {
            message("Tempo must be between 20 and 300 BPM.");
            return;
        }
    }
    m_fields.pendingLabel = enabled ? "the metronome" : "the tempo change";
    if (valid) {
        m_fields.bpm = parsed;
    }
    if (enabled) {
        m_fields.metronome = *enabled;
    }
    rebuild();
    if (m_hooks.persist) {
        m_hooks.persist();
    }
    unawaited(sendTempo(m_fields.positionMs), "Metronome error: ");
}

double Transport::beatPulse() const {
    if (!m_playing || !clickAt(m_fields.positionMs)) {
        return 1.0;
    }
    const auto map = grid();
    const Ms previous = map->previousBeat(m_fields.positionMs + 1).value_or(0);
    const double length = map->beatLengthAt(previous);
    if (!(length > 0)) {
        return 1.0;
    }
    const double p = std::clamp(static_cast<double>(m_fields.positionMs - previous) / length, 0.0, 1.0);
    return std::exp(-5.0 * p) * 0.45 + 0.55;
}

} // namespace vensara
