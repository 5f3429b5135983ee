/*
 * Turns a tempo, a metre, a length and a song's tempo cues into a list of beat times and answers
 * timing questions from it. The constructor picks out and sorts the tempo changes; beats() steps
 * through the song once with beatLengthAt() and bpmAt(), and the lookups then search the stored
 * list. Count-ins build on both: countingInAt() takes the beats before a cue, and phaseOf() says
 * where among them a time falls.
 */
#include "tempo_map.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace vensara {
namespace {

constexpr std::size_t kMaxBeats = 2'000'000;

// The strict comparison makes a change at exactly t count as already in force.
bool startsBefore(Ms t, const Cue& change) {
    return t < change.timeMs();
}

} // namespace

std::shared_ptr<const TempoMap> TempoMap::of(int bpm, int beatsPerBar, int beatUnit, const CueList& cues,
                                             Ms lengthMs) {
    static std::shared_ptr<const TempoMap> kept;
    // This sorts the changes but does not compute the beats, so a call that ends in the kept map
    // stays cheap. Signatures cover only the time and tempo of a change, so the kept map may hold
    // cues that differ otherwise.
    auto fresh = std::make_shared<const TempoMap>(bpm, beatsPerBar, beatUnit, cues, lengthMs);
    if (kept && kept->signature() == fresh->signature()) {
        return kept;
    }
    kept = std::move(fresh);
    return kept;
}

TempoMap::TempoMap(int bpm, int beatsPerBar, int beatUnit, const CueList& cues, Ms lengthMs)
    : m_bpm(bpm)
    , m_beatsPerBar(beatsPerBar)
    , m_beatUnit(beatUnit)
    , m_lengthMs(lengthMs) {
    for (const Cue& cue : cues) {
        // A tempo cue without a tempo is left out here, so bpmAt() and signature() can dereference
        // tempo() unchecked.
        if (cue.kind() == EventKind::tempo && cue.tempo()) {
            m_changes.push_back(cue);
        }
    }
    std::stable_sort(m_changes.begin(), m_changes.end(),
                     [](const Cue& a, const Cue& b) { return a.timeMs() < b.timeMs(); });
}

const std::string& TempoMap::signature() const {
    if (!m_signature) {
        std::string text = std::to_string(m_bpm) + "/" + std::to_string(m_beatsPerBar) + "/" +
                           std::to_string(m_beatUnit) + "/" + std::to_string(m_lengthMs);
        for (const Cue& change : m_changes) {
            text += "/" + std::to_string(change.timeMs()) + ":" + std::to_string(*change.tempo());
        }
        m_signature = std::move(text);
    }
    return *m_signature;
}

const std::vector<Ms>& TempoMap::beats() const {
    if (!m_beats) {
        std::vector<Ms> beats;
        const double end = static_cast<double>(m_lengthMs);
        // The running time stays unrounded so that rounding each beat never accumulates.
        double s = 0.0;
        // At 140 in 4/4 a step is 428.57 ms, giving 0, 429, 857, 1286; adding up rounded steps
        // would give 1287. A length of 0 still yields the beat at 0, a negative one yields none.
        while (s <= end && beats.size() < kMaxBeats) {
            const Ms beat = roundSaturated(s);
            beats.push_back(beat);
            // The tempo is read at the beat itself, so a change between two beats acts from the
            // next beat on: 120 in 4/4 with a change to 60 at 750 gives 0, 500, 1000, 2000.
            const double step = beatLengthAt(beat);
            if (!(step > 0) || !std::isfinite(step)) {
                break;
            }
            s += step;
        }
        m_beats = std::move(beats);
    }
    return *m_beats;
}

int TempoMap::bpmAt(Ms t) const {
    const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), t, startsBefore);
    return after == m_changes.begin() ? m_bpm : *std::prev(after)->tempo();
}

double TempoMap::beatLengthAt(Ms t) const {
    const int tempo = bpmAt(t);
    if (tempo == 0 || m_beatUnit == 0) {
        return std::numeric_limits<double>::infinity();
    }
    return 60000.0 / tempo * 4.0 / m_beatUnit;
}

std::size_t TempoMap::beatIndexAtOrAfter(Ms t) const {
    const auto& b = beats();
    if (b.empty()) {
        return 0;
    }
    const auto it = std::lower_bound(b.begin(), b.end(), t);
    return it == b.end() ? b.size() - 1 : static_cast<std::size_t>(it - b.begin());
}

std::optional<Ms> TempoMap::previousBeat(Ms t) const {
    const auto& b = beats();
    const auto it = std::lower_bound(b.begin(), b.end(), t);
    if (it == b.begin()) {
        return std::nullopt;
    }
    return *std::prev(it);
}

std::optional<Ms> TempoMap::nextBeat(Ms t) const {
    const auto& b = beats();
    const auto it = std::upper_bound(b.begin(), b.end(), t);
    if (it == b.end()) {
        return std::nullopt;
    }
    return *it;
}

Ms TempoMap::nearestBeat(Ms t) const {
    const auto& b = beats();
    if (b.empty()) {
        return t;
    }
    const auto later = std::lower_bound(b.begin(), b.end(), t);
    if (later == b.end()) {
        return b.back();
    }
    if (later == b.begin()) {
        return *later;
    }
    const Ms earlier = *std::prev(later);
    return t - earlier < *later - t ? earlier : *later;
}

// The anchor can lie after t: with beats at 0, 500, 1000, 2000 and a change at 750, both 800 and
// 1500 give time 1000 and index 2. Before the first change it is time 0 and index 0.
BeatAnchor TempoMap::anchorAt(Ms t) const {
    const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), t, startsBefore);
    if (after == m_changes.begin()) {
        return {};
    }
    const std::size_t index = beatIndexAtOrAfter(std::prev(after)->timeMs());
    const auto& b = beats();
    return {b.empty() ? 0 : b[index], index};
}

std::vector<Ms> TempoMap::runFrom(Ms t, int n) const {
    const auto& b = beats();
    if (b.empty() || n < 1) {
        return {};
    }
    const std::size_t first = beatIndexAtOrAfter(t);
    const std::size_t count = std::min(static_cast<std::size_t>(n), b.size() - first);
    const auto start = b.begin() + static_cast<std::ptrdiff_t>(first);
    return {start, start + static_cast<std::ptrdiff_t>(count)};
}

int TempoMap::beatsFor(CountIn style) const {
    switch (style) {
    case CountIn::four:
        return 4;
    case CountIn::eight:
        return 8;
    case CountIn::twoThenFour:
        return m_beatsPerBar + 4;
    }
    return 4;
}

std::optional<CountingIn> TempoMap::countingInAt(const CueList& cues, Ms t) const {
    const auto& b = beats();
    for (const Cue& cue : cues) {
        if (cue.kind() != EventKind::countIn) {
            continue;
        }
        const CountIn style = cue.count().value_or(CountIn::four);
        // A metre below -4 would ask for a negative number of beats.
        const auto n = static_cast<std::size_t>(std::max(0, beatsFor(style)));
        // The beat at the cue is not part of the run: at 120 in 4/4 a cue at 4000 has end 8, so a
        // count of four covers 2000 to 3500. Near the song start the run is shorter, and an empty
        // one is turned down by phaseOf().
        const std::size_t end = beatIndexAtOrAfter(cue.timeMs());
        const std::size_t first = end >= n ? end - n : 0;
        const std::span<const Ms> run(b.data() + first, end - first);
        if (auto phase = phaseOf(run, style, t, cue.timeMs())) {
            return CountingIn{cue, std::move(*phase)};
        }
    }
    return std::nullopt;
}

std::optional<CountInPhase> TempoMap::phaseOf(std::span<const Ms> run, CountIn style, Ms t, Ms end) const {
    if (run.empty() || t < run.front() || t >= end) {
        return std::nullopt;
    }
    const auto length = static_cast<std::int64_t>(run.size());
    // The run beat that is sounding at t.
    const auto e = static_cast<std::int64_t>(std::upper_bound(run.begin(), run.end(), t) - run.begin()) - 1;
    if (style == CountIn::twoThenFour) {
        // g counts the beats before the final bar: 8 - 4 = 4 in 4/4. A run cut to 3 beats gives 0
        // and goes straight to the bar. When g equals the length, e is below it, so run[g] is not
        // reached.
        const std::int64_t g = std::clamp<std::int64_t>(length - m_beatsPerBar, 0, length);
        // Two beats share one number at half the tempo: e from 0 to 3 shows 1, 1, 2, 2.
        if (e < g) {
            return CountInPhase{bpmAt(run.front()) / 2.0, 0, run.front(), "halves",
                                static_cast<int>(e / 2 + 1)};
        }
        const Ms barStart = run[static_cast<std::size_t>(g)];
        return CountInPhase{static_cast<double>(bpmAt(barStart)), 0, barStart, "bar",
                            static_cast<int>(e - g + 1)};
    }
    // A plain count goes down: four beats show 4, 3, 2, 1. Its click keeps the anchor of the
    // song's grid, whereas the phases above start from their own first beat.
    const BeatAnchor anchor = anchorAt(run.front());
    return CountInPhase{static_cast<double>(bpmAt(run.front())), anchor.index, anchor.timeMs, "count",
                        static_cast<int>(length - e)};
}

bool metronomeAt(const CueList& cues, Ms t, bool metronome) {
    bool on = metronome;
    std::optional<Ms> latest;
    for (const Cue& cue : cues) {
        // Of two switches at the same time the later one in the list wins, as in a stable sort by time.
        if (cue.kind() == EventKind::metronome && cue.on() && cue.timeMs() <= t &&
            (!latest || cue.timeMs() >= *latest)) {
            on = *cue.on();
            latest = cue.timeMs();
        }
    }
    return on;
}

Ms snapToStep(Ms t, double step) {
    if (!(step > 0) || !std::isfinite(step)) {
        return t;
    }
    const std::int64_t unit = roundSaturated(step);
    // A step below half a millisecond would round to 0 and pull every time to the song start.
    if (unit < 1) {
        return t;
    }
    const std::int64_t count = roundSaturated(static_cast<double>(t) / step);
    std::int64_t snapped = 0;
    // A t of 1000 with a step of 333.4 gives 3 * 333 = 999. unit is positive, so the sign of count
    // tells which limit an overflow goes to.
    if (__builtin_mul_overflow(count, unit, &snapped)) {
        return count < 0 ? std::numeric_limits<Ms>::min() : std::numeric_limits<Ms>::max();
    }
    return snapped;
}

} // namespace vensara
