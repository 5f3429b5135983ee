#pragma once

#include "sequence.h"
#include "time_units.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vensara {

// A beat that the click counts from: its time and its position in the beat list.
struct BeatAnchor {
    Ms timeMs = 0;
    std::size_t index = 0;

    bool operator==(const BeatAnchor&) const = default;
};

// What the click is set to during one phase of a count-in, and the count shown to the performer.
struct CountInPhase {
    double tempo = 0;
    std::size_t beatIndex = 0;
    Ms beatMs = 0;
    std::string phase; // "count", "halves" or "bar"
    int number = 0;

    bool operator==(const CountInPhase&) const = default;
};

// The count-in cue sounding at some time, and where in its count that time is.
struct CountingIn {
    Cue cue;
    CountInPhase phase;
};

// A song's beat grid: beat times, the tempo in force, click anchors, count-in runs and phases.
//
// Immutable apart from `signature` and `beats`, each computed once on first use and then kept; like the whole
// model it is used from the UI thread only, so that lazy computation takes no lock.
class TempoMap {
public:
    // The map of these values. The one map kept from the previous call is returned again when the new values
    // have the same signature, so callers ask on every use (every repaint) and the beats are computed once.
    // It is handed out as a shared pointer to a const map: copies cost a reference count, and a holder keeps
    // its map and beats even after the kept one moves on.
    static std::shared_ptr<const TempoMap> of(int bpm, int beatsPerBar, int beatUnit, const CueList& cues,
                                              Ms lengthMs);

    // A map of its own, outside the kept one; `changes` are the tempo cues of `cues` that carry a tempo.
    TempoMap(int bpm, int beatsPerBar, int beatUnit, const CueList& cues, Ms lengthMs);

    int bpm() const { return m_bpm; }
    int beatsPerBar() const { return m_beatsPerBar; }
    int beatUnit() const { return m_beatUnit; }
    Ms lengthMs() const { return m_lengthMs; }
    // Sorted by time; two changes at the same time keep the order of the song's list.
    const std::vector<Cue>& changes() const { return m_changes; }

    // "120/4/4/60000/5000:140": tempo, metre, length, then each change's time and tempo.
    const std::string& signature() const;
    // The beat times from 0 up to and including the length, ascending (at most 2,000,000 of them).
    const std::vector<Ms>& beats() const;

    // The base tempo, replaced by each change at or before `t`.
    int bpmAt(Ms t) const;
    // The length of a beat at `t` in ms; infinite when the tempo or the beat unit is zero.
    double beatLengthAt(Ms t) const;

    // The first beat at or after `t`; the last beat when there is none; 0 when there are no beats.
    std::size_t beatIndexAtOrAfter(Ms t) const;
    std::optional<Ms> previousBeat(Ms t) const;
    std::optional<Ms> nextBeat(Ms t) const;
    // The later of two equally near beats; `t` itself when there are no beats.
    Ms nearestBeat(Ms t) const;

    // The beat that the click counts from at `t`: the first beat at or after the last change up to `t`.
    BeatAnchor anchorAt(Ms t) const;
    // Up to `n` consecutive beats from `beatIndexAtOrAfter(t)`.
    std::vector<Ms> runFrom(Ms t, int n) const;

    // How many beats a pre-roll count-in of this style clicks.
    int beatsFor(CountIn style) const;
    // The first count-in cue of `cues`, in list order, whose count is sounding at `t`.
    std::optional<CountingIn> countingInAt(const CueList& cues, Ms t) const;
    // Where in the count-in over `run` (ascending beat times) the time `t` is; none outside `run` .. `end`.
    std::optional<CountInPhase> phaseOf(std::span<const Ms> run, CountIn style, Ms t, Ms end) const;

private:
    int m_bpm;
    int m_beatsPerBar;
    int m_beatUnit;
    Ms m_lengthMs;
    std::vector<Cue> m_changes;
    mutable std::optional<std::string> m_signature;
    mutable std::optional<std::vector<Ms>> m_beats;
};

// Whether the click is on at `t`: `metronome`, replaced by the `on` of each metronome cue at or before `t`.
bool metronomeAt(const CueList& cues, Ms t, bool metronome);

// `t` snapped to the nearest multiple of the step (both rounded half away from zero); `t` itself when the
// step is not positive, not finite, or rounds to less than one millisecond.
Ms snapToStep(Ms t, double step);

} // namespace vensara
