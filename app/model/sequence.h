#pragma once

#include "json.h"
#include "persistent_list.h"
#include "time_units.h"
#include "timeline_lane.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// The kind of a cue; the order is the kind's index, and indexes 0 to 3 are the MIDI kinds.
enum class EventKind {
    noteOn,
    noteOff,
    controlChange,
    programChange,
    audio,
    note, // a marker
    backing,
    lyric,
    chord,
    tempo,
    countIn,
    section,
    metronome,
};

inline constexpr int kEventKindCount = 13;

// The display label ("Note On", "Marker", ...).
std::string_view label(EventKind kind);
// The stored name ("noteOn", "note", ...).
std::string_view kindName(EventKind kind);
std::optional<EventKind> eventKindNamed(std::string_view name);
// The kinds shown in the events lane: the four MIDI kinds, tempo, count-in and metronome.
bool isEvent(EventKind kind);
bool isMidi(EventKind kind);

// The count-in styles of a count-in cue and of the pre-roll.
enum class CountIn { four, eight, twoThenFour };

std::string_view label(CountIn style);
std::string_view countInName(CountIn style);
// The beat number stored beside the name: 4 for four, 8 for eight and twoThenFour.
int storedBeats(CountIn style);
// The style named `name`; otherwise, when `beats` is a number, eight from 8 up, else four; otherwise none.
std::optional<CountIn> readCountIn(const Json& name, const Json& beats);
// The pre-roll count-in stored under `count_in_beats`: none for none, the empty text and "0"; otherwise the
// style of that name or, for a decimal number of beats, the style those beats give.
std::optional<CountIn> readCountInSetting(const std::optional<std::string>& text);

// One MIDI channel message of a cue.
struct MidiMessage {
    EventKind kind = EventKind::noteOn;
    int channel = 1;
    int number = 60;
    int value = 100;

    // "ON#60 / 100 / Ch. 1", "PC#5 / Ch. 2".
    std::string summary() const;
    // Status, number and (except for program change) value; a non-MIDI kind is a state error "Not MIDI".
    std::vector<std::uint8_t> bytes() const;

    Json toJson() const;
    static MidiMessage fromJson(const Json& map);

    bool operator==(const MidiMessage&) const = default;
};

// The fields of a cue, in declaration order. A Cue is built from them and never changes afterwards.
struct CueData {
    std::string id;
    std::string name;
    Ms timeMs = 0;
    int channel = 1;
    int number = 60;
    int value = 100;
    EventKind kind = EventKind::noteOn;
    std::optional<std::string> audioId;
    Ms audioDurationMs = 0;
    Ms durationMs = 0;
    Ms offsetMs = 0;
    std::string note;
    std::string laneId = "backing-1";
    std::vector<MidiMessage> messages;
    std::optional<int> tempo;
    std::optional<CountIn> count;
    std::optional<bool> on;

    bool operator==(const CueData&) const = default;
};

// One timeline item. Copies share the same immutable fields, so lists of cues and the undo snapshots that
// hold them cost a pointer per cue.
class Cue {
public:
    explicit Cue(CueData data);

    const CueData& data() const { return *m_data; }
    const std::string& id() const { return m_data->id; }
    const std::string& name() const { return m_data->name; }
    Ms timeMs() const { return m_data->timeMs; }
    int channel() const { return m_data->channel; }
    int number() const { return m_data->number; }
    int value() const { return m_data->value; }
    EventKind kind() const { return m_data->kind; }
    const std::optional<std::string>& audioId() const { return m_data->audioId; }
    Ms audioDurationMs() const { return m_data->audioDurationMs; }
    Ms durationMs() const { return m_data->durationMs; }
    Ms offsetMs() const { return m_data->offsetMs; }
    const std::string& note() const { return m_data->note; }
    const std::string& laneId() const { return m_data->laneId; }
    const std::vector<MidiMessage>& messages() const { return m_data->messages; }
    std::optional<int> tempo() const { return m_data->tempo; }
    std::optional<CountIn> count() const { return m_data->count; }
    std::optional<bool> on() const { return m_data->on; }

    // A copy at time `t`, and in lane `laneId` when one is given.
    Cue at(Ms t, std::optional<std::string> laneId = std::nullopt) const;
    // A copy with a new length (audio and backing: cropped with the cue's own offset).
    Cue withSpan(Ms span) const;
    // A copy of an audio or backing cue with its offset and heard length clamped to the clip.
    Cue cropped(Ms offset, Ms span) const;
    // An audio or backing cue trimmed at its start, its clip staying where it is on the timeline.
    Cue trimmedFrom(Ms start, Ms span) const;
    // The time the cue covers.
    Ms spanMs() const;
    // `laneId` when it is an audio sublane, else "audio-1".
    std::string audioLane() const;
    // `messages`, or the cue's own message when there are none.
    std::vector<MidiMessage> midiMessages() const;
    std::string midiSummary() const;

    Json toJson() const;
    // Reads every key, then checks the cue: a missing or mistyped key or an unknown kind is an argument
    // error, a value out of range a format error "Invalid cue".
    static Cue fromJson(const Json& map);
    // Throws what reading back this cue's JSON form with `fromJson` would throw, without building that form:
    // saving a song checks every cue this way.
    void checkStoredForm() const;

    // Whether both are the very same cue value (shared fields), not merely equal.
    bool sameAs(const Cue& other) const { return m_data == other.m_data; }
    bool operator==(const Cue& other) const { return sameAs(other) || *m_data == *other.m_data; }

private:
    std::shared_ptr<const CueData> m_data;
};

inline bool isSameValue(const Cue& a, const Cue& b) {
    return a.sameAs(b);
}

using CueList = PersistentList<Cue>;

struct SongChanges;

// One song: its settings, cues and lanes.
struct Song {
    std::string id;
    std::string setlistId;
    std::string name;
    Ms duration = 60000;
    std::optional<Ms> chosenDuration;
    int bpm = 120;
    Ms position = 0;
    bool metronome = false;
    int beatsPerBar = 4;
    int beatUnit = 4;
    double metronomeVolume = 0.6;
    CueList cues;
    LaneList lanes = defaultLanes();

    // A new song with the given values replaced; `id` and `setlistId` always stay, and a value not given
    // keeps the old one (so `chosenDuration` cannot be cleared this way).
    Song copyWith(const SongChanges& changes) const;

    Json toJson() const;
    // The song of `map` with the cues that the caller decoded and the new song's ids; ranges are the store's
    // to check.
    static Song fromJson(const Json& map, CueList cues, std::string id, std::string setlistId);
};

struct SongChanges {
    std::optional<std::string> name;
    std::optional<Ms> duration;
    std::optional<Ms> chosenDuration;
    std::optional<int> bpm;
    std::optional<Ms> position;
    std::optional<bool> metronome;
    std::optional<int> beatsPerBar;
    std::optional<int> beatUnit;
    std::optional<double> metronomeVolume;
    std::optional<CueList> cues;
    std::optional<LaneList> lanes;
};

// "01:23.456": minutes padded to at least two digits, seconds, milliseconds.
std::string timecode(Ms ms);
// The latest end of the cues that cover at least 1 ms; sections count only when there are two or more.
Ms contentEnd(const CueList& cues);
// The larger of the chosen length (60000 when none) and the content's end, within 1000 ms and the largest
// timeline length.
Ms timelineDuration(const CueList& cues, std::optional<Ms> chosen = std::nullopt);

// The play cursor: yields the cues that fall due between two times, once per pass.
class SequenceCursor {
public:
    const CueList& cues() const { return m_cues; }
    Ms position() const { return m_position; }
    bool inclusive() const { return m_inclusive; }

    void setCues(CueList cues);
    // Moves to `t`; the next advance includes the cues exactly at `t`.
    void seek(Ms t);
    // Moves to `t`; the next advance leaves out the cues exactly at `t`.
    void seekAfter(Ms t);
    // The cues after the position (or at it, when inclusive) up to and including `t`, in time order with ties
    // by id in code-unit order; moving backwards only seeks and yields nothing.
    std::vector<Cue> advance(Ms t);

private:
    CueList m_cues;
    std::vector<Cue> m_sorted; // m_cues by time and id, built on first use after each change
    bool m_sortedValid = true;
    Ms m_position = 0;
    bool m_inclusive = true;
};

} // namespace vensara
