// The JSON forms of MIDI messages, cues and songs.

#include "sequence.h"

#include "cue_form.h"

#include "decimal.h"
#include "errors.h"
#include "json_read.h"
#include "rounding.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace vensara {
namespace {

// These nouns are passed as `what` to the readers and appear in the errors, as in: Unknown cue
// kind "x".
constexpr std::string_view kCue = "cue";
constexpr std::string_view kMessage = "MIDI message";
constexpr std::string_view kSong = "song";

// Both ends are included. The parameters are 64-bit so that a value can be tested before it is
// narrowed to int.
bool within(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

EventKind requireKind(const Json& map, std::string_view what) {
    const std::string name = json::requireString(map, "kind", what);
    if (const auto kind = eventKindNamed(name)) {
        return *kind;
    }
    throw ArgumentError("Unknown " + std::string(what) + " kind \"" + name + "\"");
}

// A value that does not fit the field would come out as some other, possibly valid, number.
std::optional<int> optionalInt(const Json& map, std::string_view key, std::string_view what) {
    const auto value = json::optionalInteger(map, key, what);
    if (!value) {
        return std::nullopt;
    }
    // With a 32-bit int, 4294967416 would narrow to 120, a believable tempo.
    if (!within(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) {
        throw ArgumentError(std::string(what) + " \"" + std::string(key) + "\" is out of range");
    }
    return static_cast<int>(*value);
}

// Audio ids become file and package entry names, so they are held to a safe set of characters.
bool isAudioId(std::string_view id) {
    // The limit of 80 counts bytes, which equals characters here because the loop below admits
    // ASCII alone.
    if (id.empty() || id.size() > 80) {
        return false;
    }
    for (const char c : id) {
        // Dots, slashes and spaces are refused along with everything else outside letters, digits,
        // underscore and hyphen, so an id cannot carry a path or a file extension.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// The checks that need the kind; the MIDI fields and the time are checked by the caller.
bool kindFieldsValid(const CueData& d) {
    if (isClipKind(d.kind)) {
        const Ms maxLength = d.kind == EventKind::audio ? kMaxAudioCueMs : kMaxTimelineMs;
        if (!d.audioId || !isAudioId(*d.audioId) || !within(d.audioDurationMs, kMinClipMs, maxLength)) {
            return false;
        }
        // The offset must lie strictly inside the clip, so at least 1 ms remains. A length of 0 is
        // allowed because spanMs reads it as the rest of the clip.
        if (d.offsetMs < 0 || d.offsetMs >= d.audioDurationMs ||
            !within(d.durationMs, 0, d.audioDurationMs)) {
            return false;
        }
    }
    // Unlike a clip, a kind with its own extent has no fallback for length 0, so it needs at least
    // 1 ms.
    if (hasExtentKind(d.kind) && !within(d.durationMs, 1, kMaxTimelineMs)) {
        return false;
    }
    // These kinds are meaningless without their one extra field, so an absent value fails just as
    // a tempo outside 20 to 300 does.
    switch (d.kind) {
    case EventKind::tempo:
        return d.tempo && within(*d.tempo, 20, 300);
    case EventKind::countIn:
        return d.count.has_value();
    case EventKind::metronome:
        return d.on.has_value();
    default:
        return true;
    }
}

// Cue and song maps are written key by key in a fixed order with no key twice, so each key is appended
// directly rather than looked up first.
void put(Json::object_t& map, const char* key, Json value) {
    static_cast<Json::object_t::Container&>(map).emplace_back(key, std::move(value));
}

} // namespace

std::optional<CountIn> readCountIn(const Json& name, const Json& beats) {
    if (name.is_string()) {
        const auto& text = name.get_ref<const std::string&>();
        // A known name wins over the beats: "twoThenFour" beside 8 stays twoThenFour. An unknown
        // name is no error and falls through to the number.
        for (const CountIn style : {CountIn::four, CountIn::eight, CountIn::twoThenFour}) {
            if (countInName(style) == text) {
                return style;
            }
        }
    }
    if (beats.is_number()) {
        // The number is compared as a double, so fractions are accepted: 7.5 gives four and 8.0
        // gives eight.
        return beats.get<double>() >= 8 ? CountIn::eight : CountIn::four;
    }
    return std::nullopt;
}

std::optional<CountIn> readCountInSetting(const std::optional<std::string>& text) {
    // "0" has to be caught before readCountIn, which would turn zero beats into four.
    if (!text || text->empty() || *text == "0") {
        return std::nullopt;
    }
    const std::optional<std::int64_t> beats = parseDecimal(*text);
    // The same text is offered as a name and as a number: "four" matches by name, "8" matches no
    // name and gives eight by its beats, and text that is neither gives none.
    return readCountIn(Json(*text), beats ? Json(*beats) : Json());
}

Json MidiMessage::toJson() const {
    Json out(Json::value_t::object);
    auto& map = out.get_ref<Json::object_t&>();
    map.reserve(4);
    put(map, "kind", std::string(kindName(kind)));
    put(map, "channel", channel);
    put(map, "number", number);
    // The value is written for a program change too, although bytes() leaves it out, because
    // fromJson requires all four keys.
    put(map, "value", value);
    return out;
}

MidiMessage MidiMessage::fromJson(const Json& value) {
    const Json& map = json::requireObject(value, kMessage);
    const EventKind kind = requireKind(map, kMessage);
    const std::int64_t channel = json::requireInteger(map, "channel", kMessage);
    const std::int64_t number = json::requireInteger(map, "number", kMessage);
    const std::int64_t velocity = json::requireInteger(map, "value", kMessage);
    // A known kind that is not MIDI, such as "lyric", gets through requireKind and is refused
    // here. The numbers are still 64-bit at this point, so an oversized one cannot wrap into range
    // before the test.
    if (!isMidi(kind) || !within(channel, 1, 16) || !within(number, 0, 127) || !within(velocity, 0, 127)) {
        throw FormatError("Invalid MIDI message");
    }
    return MidiMessage{kind, static_cast<int>(channel), static_cast<int>(number), static_cast<int>(velocity)};
}

namespace {

// Builds the JSON value of a cue's stored form.
struct JsonCueOut {
    // Refers to an object owned by the caller, which must outlive this builder.
    Json::object_t& map;
    void text(const char* key, std::string_view value) { put(map, key, std::string(value)); }
    void integer(const char* key, std::int64_t value) { put(map, key, value); }
    void flag(const char* key, bool value) { put(map, key, value); }
    void messages(const char* key, const std::vector<MidiMessage>& messages) {
        Json list(Json::value_t::array);
        auto& items = list.get_ref<Json::array_t&>();
        items.reserve(messages.size());
        for (const auto& message : messages) {
            items.push_back(message.toJson());
        }
        put(map, key, std::move(list));
    }
};

} // namespace

Json Cue::toJson() const {
    Json out(Json::value_t::object);
    auto& map = out.get_ref<Json::object_t&>();
    map.reserve(12);
    // The builder writes straight into `out` through `map`, so `out` is complete once emitCueForm
    // returns.
    JsonCueOut builder{map};
    emitCueForm(*this, builder);
    return out;
}

Cue Cue::fromJson(const Json& value) {
    const Json& map = json::requireObject(value, kCue);
    CueData d;
    d.id = json::requireString(map, "id", kCue);
    d.name = json::requireString(map, "name", kCue);
    d.timeMs = json::requireInteger(map, "timeMs", kCue);
    d.kind = requireKind(map, kCue);
    // Channel, number and value stay 64-bit until the range check near the end. Narrowed at once,
    // a channel of 4294967297 could turn into 1 and pass.
    const std::int64_t channel = json::requireInteger(map, "channel", kCue);
    const std::int64_t number = json::requireInteger(map, "number", kCue);
    const std::int64_t velocity = json::requireInteger(map, "value", kCue);
    d.audioId = json::optionalString(map, "audioId", kCue);
    d.audioDurationMs = json::optionalInteger(map, "audioDurationMs", kCue).value_or(0);
    d.durationMs = json::optionalInteger(map, "durationMs", kCue).value_or(0);
    if (auto note = json::optionalString(map, "note", kCue)) {
        d.note = std::move(*note);
    }
    // Without a lane the cue keeps CueData's default, "backing-1", whatever its kind; audioLane
    // then answers "audio-1" for it.
    if (auto laneId = json::optionalString(map, "laneId", kCue)) {
        d.laneId = std::move(*laneId);
    }
    const auto tempo = json::optionalNumber(map, "tempo", kCue);
    d.on = json::optionalBool(map, "on", kCue);
    d.offsetMs = json::optionalInteger(map, "offsetMs", kCue).value_or(0);
    // Both keys are optional here because either can settle the style. If neither does, `count`
    // stays empty and kindFieldsValid refuses the cue.
    if (d.kind == EventKind::countIn) {
        const Json absent;
        const Json* count = json::find(map, "count");
        const Json* beats = json::find(map, "beats");
        d.count = readCountIn(count ? *count : absent, beats ? *beats : absent);
    }
    // The messages come last so that every key of the cue itself has been type-checked before a message is.
    if (const Json* list = json::optionalList(map, "messages", kCue)) {
        d.messages.reserve(list->size());
        // Messages are read whatever the cue's kind, and one bad message fails the whole cue with
        // the message's own error, ahead of the cue's range checks.
        for (const auto& entry : *list) {
            d.messages.push_back(MidiMessage::fromJson(entry));
        }
    }

    // A tempo too large for the field is refused like any other tempo out of range, whatever the kind.
    bool tempoFits = true;
    if (tempo) {
        // Rounding comes before the 20 to 300 check, so 300.4 is kept as 300 while 300.5 becomes
        // 301 and is refused on a tempo cue.
        const auto rounded = roundHalfAwayFromZero(*tempo);
        tempoFits =
            rounded && within(*rounded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (tempoFits) {
            d.tempo = static_cast<int>(*rounded);
        }
    }
    // The check runs before the clean-up below, so it sees the lengths as they were read. A stray
    // length on a MIDI cue is not tested, just dropped afterwards.
    if (!tempoFits || !kindFieldsValid(d) || d.timeMs < 0 || !within(channel, 1, 16) ||
        !within(number, 0, 127) || !within(velocity, 0, 127)) {
        throw FormatError("Invalid cue");
    }
    d.channel = static_cast<int>(channel);
    d.number = static_cast<int>(number);
    d.value = static_cast<int>(velocity);
    // Lengths that the stored form does not carry are dropped: a length on a MIDI cue would lengthen the
    // song it is read into, and the next read of that song would give it its old length again.
    if (!hasExtentKind(d.kind) && !isClipKind(d.kind)) {
        d.durationMs = 0;
    }
    if (!isClipKind(d.kind)) {
        d.offsetMs = 0;
    }
    // A clip cannot get here without an audio id, since kindFieldsValid has already refused it;
    // this concerns the other kinds.
    if (!d.audioId) {
        d.audioDurationMs = 0;
    }
    return Cue(std::move(d));
}

void Cue::checkStoredForm() const {
    const CueData& d = data();
    if (isMidi(d.kind)) {
        // midiMessages falls back to the cue's own fields when the list is empty. A MIDI cue with
        // no list and channel 17 therefore fails here as an invalid message, not below as an
        // invalid cue.
        for (const MidiMessage& message : midiMessages()) {
            if (!isMidi(message.kind) || !within(message.channel, 1, 16) || !within(message.number, 0, 127) ||
                !within(message.value, 0, 127)) {
                throw FormatError("Invalid MIDI message");
            }
        }
    }
    // The values as `fromJson` would find them in `toJson`'s output: what is written, and the reader's
    // defaults for what is not.
    CueData stored;
    stored.kind = d.kind;
    stored.audioId = d.audioId;
    stored.audioDurationMs = d.audioId ? d.audioDurationMs : 0;
    stored.durationMs = hasExtentKind(d.kind) || isClipKind(d.kind) ? d.durationMs : 0;
    // An offset of 0 or below counts as not written, so it is checked as the reader's default of
    // 0.
    stored.offsetMs = isClipKind(d.kind) && d.offsetMs > 0 ? d.offsetMs : 0;
    if (d.kind == EventKind::tempo) {
        // A tempo cue in memory with no tempo passes as 120. The reader has no such default: a
        // tempo cue whose map lacks the key is refused. The same holds for the count and the
        // metronome switch below.
        stored.tempo = d.tempo.value_or(120);
    }
    if (d.kind == EventKind::countIn) {
        stored.count = d.count.value_or(CountIn::four);
    }
    if (d.kind == EventKind::metronome) {
        stored.on = d.on.value_or(true);
    }
    // Time, channel, number and value come from `d`, because `stored` still has its defaults
    // there. They are checked for every kind, even those that send no MIDI.
    if (!kindFieldsValid(stored) || d.timeMs < 0 || !within(d.channel, 1, 16) || !within(d.number, 0, 127) ||
        !within(d.value, 0, 127)) {
        throw FormatError("Invalid cue");
    }
}

Json Song::toJson() const {
    Json out(Json::value_t::object);
    auto& map = out.get_ref<Json::object_t&>();
    map.reserve(11);
    // `id` and `setlistId` are not written; whoever reads the song back supplies new ones to
    // fromJson.
    put(map, "name", name);
    put(map, "duration", duration);
    // A song with no chosen length is written with its current one, so after a round trip that
    // length is a chosen one: 90000 with none chosen comes back as 90000 chosen.
    put(map, "chosenDuration", chosenDuration.value_or(duration));
    put(map, "bpm", bpm);
    put(map, "metronome", metronome);
    put(map, "beatsPerBar", beatsPerBar);
    put(map, "beatUnit", beatUnit);
    put(map, "metronomeVolume", metronomeVolume);
    put(map, "position", position);
    Json laneList(Json::value_t::array);
    auto& laneItems = laneList.get_ref<Json::array_t&>();
    laneItems.reserve(lanes.size());
    for (const auto& lane : lanes) {
        laneItems.push_back(lane.toJson());
    }
    // `laneItems` refers into `laneList`, so the list is moved only once it is filled. The cues
    // below follow the same order.
    put(map, "lanes", std::move(laneList));
    Json cueList(Json::value_t::array);
    auto& cueItems = cueList.get_ref<Json::array_t&>();
    cueItems.reserve(cues.size());
    for (const auto& cue : cues) {
        cueItems.push_back(cue.toJson());
    }
    put(map, "cues", std::move(cueList));
    return out;
}

Song Song::fromJson(const Json& value, CueList cues, std::string id, std::string setlistId) {
    const Json& map = json::requireObject(value, kSong);
    Song song;
    song.id = std::move(id);
    song.setlistId = std::move(setlistId);
    song.name = json::requireString(map, "name", kSong);
    song.duration = json::optionalInteger(map, "duration", kSong).value_or(60000);
    // Falls back to the length just read, so `duration` has to be read first.
    song.chosenDuration = json::optionalInteger(map, "chosenDuration", kSong).value_or(song.duration);
    // The int fields go through optionalInt, which refuses a number too large for them; the Ms
    // fields take the 64-bit value directly.
    song.bpm = optionalInt(map, "bpm", kSong).value_or(120);
    const Json* metronome = json::find(map, "metronome");
    // A missing or non-boolean value simply means off, without an error.
    song.metronome = metronome && metronome->is_boolean() && metronome->get<bool>();
    song.beatsPerBar = optionalInt(map, "beatsPerBar", kSong).value_or(4);
    song.beatUnit = optionalInt(map, "beatUnit", kSong).value_or(4);
    song.metronomeVolume = json::optionalNumber(map, "metronomeVolume", kSong).value_or(0.6);
    song.position = json::optionalInteger(map, "position", kSong).value_or(0);
    std::vector<TimelineLane> lanes;
    if (const Json* list = json::optionalList(map, "lanes", kSong)) {
        lanes.reserve(list->size());
        for (const auto& entry : *list) {
            lanes.push_back(TimelineLane::fromJson(entry));
        }
    }
    // Runs even when the map has no lanes, in which case normalizeLanes receives an empty list and
    // decides what the song gets.
    song.lanes = normalizeLanes(LaneList(std::move(lanes)));
    // The cues are the ones handed in; a "cues" key in the map is not looked at here.
    song.cues = std::move(cues);
    return song;
}

} // namespace vensara
