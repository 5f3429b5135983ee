#pragma once

#include "page_fields.h"
#include "routing.h"
#include "sections.h"
#include "sequence.h"
#include "tempo_map.h"
#include "time_units.h"
#include "timeline_lane.h"
#include "transport_clock.h"
#include "transport_engine.h"
#include "transport_guard.h"
#include "transport_midi.h"
#include "waveform_map.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vensara {

// What the transport calls back in the page.
struct TransportHooks {
    std::function<void()> rebuild;
    // Files an undo step under the pending label when the document changed, and saves the song.
    std::function<void()> persist;
    // The page contract's: playback started or stopped.
    std::function<void()> transportChanged;
};

// The timeline page's transport: play, pause, stop, seek and step, the 5 ms tick that hands the cues due
// within the look-ahead to the MIDI output (each with its time) and the click to the engine, the pre-roll
// count-in and in-song count-ins, and the tempo and click controls. UI thread only. Destroying it is the page
// going away: steps still waiting then stop.
class Transport {
public:
    static constexpr std::chrono::milliseconds kTickPeriod{5};
    // How far ahead of the playhead each tick hands MIDI cues over on the stopwatch, each to be sent by the
    // MIDI output's thread at its time: as long as the UI thread is held (a frame drawn, a rebuild, a file's
    // publishing) for less than this, no cue waits for it. Pause, seek and edits take back what has not gone
    // out.
    static constexpr Ms kLookAheadMs = 50;
    static constexpr std::chrono::milliseconds kCountInStep{20};
    // The farthest from the play position that the engine's output may be heard when it answers a start or
    // seek (its start lead and its latency): one farther off did not follow, and the playhead goes by the
    // stopwatch instead.
    static constexpr Ms kMaxEngineLagMs = 250;
    // The engine's output heard standing still while playing for longer than its period (and at most this
    // long) is a device that stalled or hangs: the playhead goes on with the stopwatch, so that the show's
    // MIDI does not stop with the audio.
    static constexpr Ms kEngineStallMs = 250;

    // The engine and the MIDI output are lent and outlive the transport; `midi` may be null.
    Transport(PageFields& fields, TransportHooks hooks, TransportEngine& engine, TransportMidi* midi,
              std::shared_ptr<TransportClock> clock);
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    bool playing() const { return m_playing; }
    bool starting() const { return m_starting; }
    std::uint64_t transportGeneration() const { return m_life->generation; }
    Ms playStartMs() const { return m_playStartMs; }
    std::optional<int> countInBeat() const { return m_countInBeat; }
    const std::optional<std::string>& lastCountInKey() const { return m_lastCountInKey; }

    // Starts playback, or pauses when playing or starting.
    QCoro::Task<> play();
    void pause();
    void stop();
    void seek(Ms ms);
    // The play cursor takes the page's new cues; `atPlayhead` also moves it to the playhead.
    void takeCues(bool atPlayhead = false);
    void jump(Ms ms);
    void goTo(const Cue& cue);
    // One arrow-key step; whether the playhead moved.
    bool step(bool forward);
    void tick();

    // How a pre-roll that ran to its end leads into the song: the engine's time line runs `offsetMs` ahead of
    // the song's, and the song's start is heard `remainingMs` after the count handed over.
    struct CountLead {
        Ms offsetMs = 0;
        Ms remainingMs = 0;
    };
    // The pre-roll: the song's own click over the count-in's beats, every lane muted, its click sent on every
    // beat; mix and click changes meanwhile wait for the song. It hands over half a beat before its end with
    // the engine still running, so that the song follows on the same time line; cut short or failed, it puts
    // back the audio, the count, the mix and the click (and passes a failure on) and gives none.
    QCoro::Task<std::optional<CountLead>> countIn();
    // Switches the click into and out of the song's count-ins; `counting` is the count-in sounding at `time`.
    void applyCountIn(Ms time, const std::optional<CountingIn>& counting);
    // Applies the BPM field and, when given, switches the click on or off.
    void updateMetronome(std::optional<bool> enabled = std::nullopt);
    // The opacity of the metronome button: 1 on the beat, falling towards 0.55.
    double beatPulse() const;

    bool clickAt(Ms t) const;
    QCoro::Task<> sendClick(bool on, std::int64_t beatIndex, Ms originMs, double tempo, bool cymbal = false);
    QCoro::Task<> sendTempo(Ms t);
    // The lanes' own volumes and the click volume.
    QCoro::Task<> applyMix();
    // `applyMix` without waiting; its failure is reported with the error's text alone.
    void startMix();

    std::shared_ptr<const TempoMap> grid() const;
    // A report: the status line and the newest console line.
    void message(const std::string& text, ReportKind kind = ReportKind::notice);

private:
    TransportGuard nextGeneration();
    TransportGuard guard() const { return TransportGuard(m_life); }
    bool midiChosen() const;
    bool preRolling() const { return m_preRollGeneration == m_life->generation; }
    void rebuild();
    // Runs a step that is not waited for; its failure is reported after the prefix while the page exists.
    void unawaited(QCoro::Task<> step, std::string prefix);
    static QCoro::Task<> reportFailure(QCoro::Task<> step, std::string prefix, Transport* transport,
                                       TransportGuard guard);
    // Whether the engine's output is heard near enough to the play position for the playhead to follow it,
    // `leadInMs` ahead of it; an output heard farther off is reported once.
    bool engineFollows(Ms leadInMs = 0);
    // Sets the playhead moving from the play position: with what is heard of the engine's output, or with the
    // stopwatch.
    void startPlayhead(bool followEngine);
    // Where the song is now, never before where the playhead was; none while the engine's output has yet to
    // be heard at the play position.
    std::optional<Ms> playheadMs();
    // The engine's "seek" for seek number `seek`; its answer sets the playhead moving unless a newer one
    // came.
    QCoro::Task<> seekEngine(Ms at, std::uint64_t seek);
    // The time up to which click switches are decided at `now`.
    Ms clickHorizon(Ms now) const;
    void switchClick(Ms now);
    // Hands the cues up to the look-ahead past `now` (the playhead at `at`) over.
    void emitCues(Ms now, TransportMidi::Clock::time_point at);
    // The console lines (and send failures) of the cues handed over that are due by `now` at `at`.
    void stampDue(Ms now, TransportMidi::Clock::time_point at);
    // Takes back the cues handed over that have not gone out, reports those that have, and sets the cursor
    // after them, so that the next hand-over sends nothing twice and skips nothing.
    void withdrawHanded();
    void stampCue(const Cue& cue);

    PageFields& m_fields;
    TransportHooks m_hooks;
    TransportEngine& m_engine;
    TransportMidi* m_midi;
    std::shared_ptr<TransportClock> m_clock;
    std::shared_ptr<TransportLife> m_life = std::make_shared<TransportLife>();

    // A cue handed over, until it is due; `failure` is its send's, reported when it is due.
    struct HandedCue {
        Cue cue;
        TransportMidi::Clock::time_point due;
        std::optional<std::string> failure;
    };

    // At the look-ahead's end while `m_cursorAhead`.
    SequenceCursor m_cursor;
    bool m_cursorAhead = false;
    std::deque<HandedCue> m_handed;
    // Never before the last due time handed over, so that the cues keep their order.
    std::optional<TransportMidi::Clock::time_point> m_lastDue;
    // Runs ahead of `m_cursor` up to the click horizon, for the tempo and click switches.
    SequenceCursor m_clickCursor;
    std::unique_ptr<Stopwatch> m_stopwatch;
    std::unique_ptr<Ticker> m_playbackTicker;
    bool m_playing = false;
    bool m_starting = false;
    Ms m_playStartMs = 0;
    // The engine's output is heard at a start or seek position a while after it answers, so the playhead
    // waits there until the newest seek is answered (its number) and then until the output is heard there.
    std::uint64_t m_seeks = 0;
    std::optional<std::uint64_t> m_awaitedSeek;
    bool m_followsEngine = false;
    // The position last heard, the stopwatch's time when it moved there and the size of its last move (the
    // device's period, as the tick sees it).
    std::optional<double> m_lastHeard;
    Ms m_heardMovedAtMs = 0;
    double m_heardStepMs = static_cast<double>(kTickPeriod.count());
    bool m_lagReported = false;
    // The generation whose pre-roll runs: until the next start or pause, the mix and the song's click wait
    // for the song's start.
    std::optional<std::uint64_t> m_preRollGeneration;
    std::optional<int> m_countInBeat;
    std::optional<std::string> m_lastCountInKey;
};

} // namespace vensara
