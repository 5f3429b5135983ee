/*
 * Names and labels cue kinds, renders MIDI messages as text and bytes, derives changed copies of
 * cues and songs, works out timeline lengths and steps a play cursor through the cues. A cue edit
 * copies the CueData, changes the copy and wraps it in a new Cue, so lists holding the old cue are
 * undisturbed. Lengths start from spanMs, which contentEnd uses and timelineDuration builds on in
 * turn. For playback, setCues marks the sorted copy stale, seek or seekAfter sets the starting
 * point, and advance calls with rising times hand out the cues in between, sorting first when
 * needed.
 */
#include "sequence.h"

#include "errors.h"
#include "rounding.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vensara {
namespace {

// `name` is the text eventKindNamed matches; `label` is for display.
struct KindInfo {
    std::string_view name;
    std::string_view label;
};

// Rows stand in EventKind order, because the lookups use a kind as an index and eventKindNamed
// turns an index back into a kind. A row out of place would give kinds each other's names, and a
// row left out would still compile, with an empty one at the end.
constexpr std::array<KindInfo, kEventKindCount> kKinds{{
    {"noteOn", "Note On"},
    {"noteOff", "Note Off"},
    {"controlChange", "Control Change"},
    {"programChange", "Program Change"},
    {"audio", "Audio cue"},
    {"note", "Marker"},
    {"backing", "Backing track"},
    {"lyric", "Lyric"},
    {"chord", "Chord"},
    {"tempo", "Tempo change"},
    {"countIn", "Count in"},
    {"section", "Section"},
    {"metronome", "Metronome"},
}};

bool isClip(EventKind kind) {
    return kind == EventKind::audio || kind == EventKind::backing;
}

} // namespace

std::string_view label(EventKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].label;
}

std::string_view kindName(EventKind kind) {
    return kKinds[static_cast<std::size_t>(kind)].name;
}

std::optional<EventKind> eventKindNamed(std::string_view name) {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].name == name) {
            return static_cast<EventKind>(i);
        }
    }
    return std::nullopt;
}

// Rests on the four MIDI kinds coming first in the enum: a new kind inserted before programChange
// would count as MIDI.
bool isMidi(EventKind kind) {
    return static_cast<int>(kind) <= static_cast<int>(EventKind::programChange);
}

bool isEvent(EventKind kind) {
    return isMidi(kind) || kind == EventKind::tempo || kind == EventKind::countIn ||
           kind == EventKind::metronome;
}

std::string_view label(CountIn style) {
    switch (style) {
    case CountIn::four:
        return "4 beats";
    case CountIn::eight:
        return "8 beats";
    case CountIn::twoThenFour:
        return "1 2 \u00B7 1 2 3 4";
    }
    return {};
}

std::string_view countInName(CountIn style) {
    switch (style) {
    case CountIn::four:
        return "four";
    case CountIn::eight:
        return "eight";
    case CountIn::twoThenFour:
        return "twoThenFour";
    }
    return {};
}

// eight and twoThenFour both give 8, so the number alone cannot tell them apart; the stored name
// does.
int storedBeats(CountIn style) {
    return style == CountIn::four ? 4 : 8;
}

std::string MidiMessage::summary() const {
    std::string out;
    switch (kind) {
    case EventKind::noteOn:
        out = "ON";
        break;
    case EventKind::noteOff:
        out = "OFF";
        break;
    case EventKind::controlChange:
        out = "CC";
        break;
    default:
        out = "PC";
        break;
    }
    out += "#" + std::to_string(number);
    if (kind != EventKind::programChange) {
        out += " / " + std::to_string(value);
    }
    out += " / Ch. " + std::to_string(channel);
    return out;
}

std::vector<std::uint8_t> MidiMessage::bytes() const {
    int base = 0;
    switch (kind) {
    case EventKind::noteOn:
        base = 0x90;
        break;
    case EventKind::noteOff:
        base = 0x80;
        break;
    case EventKind::controlChange:
        base = 0xB0;
        break;
    case EventKind::programChange:
        base = 0xC0;
        break;
    default:
        throw StateError("Not MIDI");
    }
    // Channels count from 1, but the low four bits of the status byte count from 0: note on for
    // channel 10 is 0x90 + 10 - 1 = 0x99. The channel must be 1 to 16, since 17 would carry into
    // the bits that hold the message type.
    const auto status = static_cast<std::uint8_t>(base + channel - 1);
    if (kind == EventKind::programChange) {
        return {status, static_cast<std::uint8_t>(number)};
    }
    return {status, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)};
}

Cue::Cue(CueData data)
    : m_data(std::make_shared<const CueData>(std::move(data))) {}

Cue Cue::at(Ms t, std::optional<std::string> laneId) const {
    CueData d = data();
    d.timeMs = t;
    if (laneId) {
        d.laneId = std::move(*laneId);
    }
    return Cue(std::move(d));
}

Cue Cue::withSpan(Ms span) const {
    if (isClip(kind())) {
        return cropped(offsetMs(), span);
    }
    // Kinds without a clip take the span as given, with no clamping.
    CueData d = data();
    d.durationMs = span;
    return Cue(std::move(d));
}

Cue Cue::cropped(Ms offset, Ms span) const {
    CueData d = data();
    const Ms audio = audioDurationMs();
    // The offset stops 1 ms before the clip's end, so something is left to hear. A clip of length
    // 0 skips the clamp, whose upper bound would otherwise lie below its lower one.
    d.offsetMs = audio < 1 ? 0 : std::clamp<Ms>(offset, 0, audio - 1);
    // For a 10000 ms clip with offset 9500 and span 2000, `upper` is 500 and so is the new length.
    const Ms upper = std::max<Ms>(1, audio - d.offsetMs);
    d.durationMs = std::clamp<Ms>(span, 1, upper);
    return Cue(std::move(d));
}

Cue Cue::trimmedFrom(Ms start, Ms span) const {
    // Where the clip's own beginning falls on the timeline. With time 5000 and offset 1000 it is
    // 4000: a start of 6000 gives offset 2000 at time 6000, while a start of 3000 is held to
    // offset 0 at time 4000.
    const Ms origin = timeMs() - offsetMs();
    const Ms audio = audioDurationMs();
    const Ms c = audio < 1 ? 0 : std::clamp<Ms>(start - origin, 0, audio - 1);
    return at(origin + c).cropped(c, span);
}

Ms Cue::spanMs() const {
    if (isClip(kind())) {
        // A stored length of 0 means the rest of the clip, as does one that reaches past its end.
        // A 10000 ms clip with offset 4000 covers 6000 ms for length 0 and 2000 ms for length
        // 2000.
        const Ms rest = audioDurationMs() - offsetMs();
        return durationMs() >= 1 && durationMs() < rest ? durationMs() : rest;
    }
    return durationMs();
}

std::string Cue::audioLane() const {
    return laneId().starts_with("audio-") ? laneId() : std::string("audio-1");
}

std::vector<MidiMessage> Cue::midiMessages() const {
    if (!messages().empty()) {
        return messages();
    }
    return {MidiMessage{kind(), channel(), number(), value()}};
}

std::string Cue::midiSummary() const {
    std::string out;
    for (const auto& message : midiMessages()) {
        if (!out.empty()) {
            out += " \u00B7 ";
        }
        out += message.summary();
    }
    return out;
}

Song Song::copyWith(const SongChanges& c) const {
    Song s = *this;
    if (c.name) {
        s.name = *c.name;
    }
    if (c.duration) {
        s.duration = *c.duration;
    }
    if (c.chosenDuration) {
        s.chosenDuration = *c.chosenDuration;
    }
    if (c.bpm) {
        s.bpm = *c.bpm;
    }
    if (c.position) {
        s.position = *c.position;
    }
    if (c.metronome) {
        s.metronome = *c.metronome;
    }
    if (c.beatsPerBar) {
        s.beatsPerBar = *c.beatsPerBar;
    }
    if (c.beatUnit) {
        s.beatUnit = *c.beatUnit;
    }
    if (c.metronomeVolume) {
        s.metronomeVolume = *c.metronomeVolume;
    }
    if (c.cues) {
        s.cues = *c.cues;
    }
    if (c.lanes) {
        s.lanes = *c.lanes;
    }
    return s;
}

std::string timecode(Ms ms) {
    // Times shown are never negative; a negative value reads as the start rather than as garbled digits.
    ms = std::max<Ms>(ms, 0);
    char buffer[40];
    // Minutes are not folded into hours: 3600000 reads 60:00.000.
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>((ms / 1000) % 60), static_cast<long long>(ms % 1000));
    return buffer;
}

Ms contentEnd(const CueList& cues) {
    // The sections are counted in a pass of their own, because whether the first one counts
    // depends on how many follow.
    int sections = 0;
    for (const auto& cue : cues) {
        sections += cue.kind() == EventKind::section ? 1 : 0;
    }
    Ms end = 0;
    for (const auto& cue : cues) {
        if (cue.kind() == EventKind::section && sections < 2) {
            continue;
        }
        const Ms span = cue.spanMs();
        if (span >= 1) {
            end = std::max(end, saturatingAdd(cue.timeMs(), span));
        }
    }
    return end;
}

Ms timelineDuration(const CueList& cues, std::optional<Ms> chosen) {
    // Content can lengthen the chosen time but not shorten it: 30000 chosen with content to 45000
    // gives 45000.
    const Ms length = std::max(chosen.value_or(60000), contentEnd(cues));
    return std::clamp<Ms>(length, 1000, kMaxTimelineMs);
}

void SequenceCursor::setCues(CueList cues) {
    // Being handed the same list again costs no new sort. The position stays as it was either way,
    // so cues can change during playback.
    if (!cues.sameAs(m_cues)) {
        m_cues = std::move(cues);
        m_sortedValid = false;
    }
}

void SequenceCursor::seek(Ms t) {
    m_position = t;
    m_inclusive = true;
}

void SequenceCursor::seekAfter(Ms t) {
    m_position = t;
    m_inclusive = false;
}

std::vector<Cue> SequenceCursor::advance(Ms t) {
    if (t < m_position) {
        // Seeking back is inclusive, so cues exactly at `t` are yielded by the next advance.
        seek(t);
        return {};
    }
    if (!m_sortedValid) {
        m_sorted = m_cues.toVector();
        std::sort(m_sorted.begin(), m_sorted.end(), [](const Cue& a, const Cue& b) {
            if (a.timeMs() != b.timeMs()) {
                return a.timeMs() < b.timeMs();
            }
            return text::lessUtf16(a.id(), b.id());
        });
        m_sortedValid = true;
    }
    const auto before = [](const Cue& cue, Ms time) { return cue.timeMs() < time; };
    const auto after = [](Ms time, const Cue& cue) { return time < cue.timeMs(); };
    // After seek(1000), advance(1500) covers 1000 to 1500 with both ends; a following
    // advance(2000) starts just after 1500, so no cue on the boundary comes twice.
    const auto first = m_inclusive ? std::lower_bound(m_sorted.begin(), m_sorted.end(), m_position, before)
                                   : std::upper_bound(m_sorted.begin(), m_sorted.end(), m_position, after);
    const auto last = std::upper_bound(first, m_sorted.end(), t, after);
    // The old position and flag were needed for the search above, so they change only now.
    m_position = t;
    m_inclusive = false;
    return std::vector<Cue>(first, last);
}

} // namespace vensara
