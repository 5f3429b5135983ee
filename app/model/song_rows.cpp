/*
 * Reads songs and their cues from SQLite rows and turns lanes and cues back into compact JSON
 * text. SongColumns::of finds column positions by name, and readSong uses them to type-check the
 * current row, decode its lanes and, when asked, fetch the cues with a query of its own.
 * CompactJsonWriter appends each text to one reused buffer, so a returned view dies with the next
 * write. Bad stored data ends in an exception, not in a partly filled song.
 */
#include "song_rows.h"

#include "cue_form.h"

#include "errors.h"
#include "json_text.h"
#include "text.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace vensara {
namespace {

// The test is on the optional, not on the number, so a column at index 0 counts as found.
int requiredColumn(const SqliteStatement& statement, std::string_view name) {
    if (const auto index = statement.columnIndex(name)) {
        return *index;
    }
    throw FormatError("The songs table has no column " + std::string(name) + ".");
}

[[noreturn]] void invalidValue(std::string_view column) {
    throw FormatError("A stored song has an invalid " + std::string(column) + " value.");
}

// SQLite types each value, not each column, and its integer read converts silently: NULL would
// come back as 0 and the text "12x" as 12. Asking for the type first turns both into errors.
std::int64_t integerColumn(const SqliteStatement& row, int column, std::string_view name) {
    if (row.columnType(column) != SQLITE_INTEGER) {
        invalidValue(name);
    }
    return row.integer(column);
}

int smallIntegerColumn(const SqliteStatement& row, int column, std::string_view name) {
    const std::int64_t value = integerColumn(row, column, name);
    // The range is tested while the value still has 64 bits. Cut down unchecked, 4294967416 would
    // become 120 and pass for a real tempo.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        invalidValue(name);
    }
    return static_cast<int>(value);
}

// Gives a copy, because the row's own view ends with the next step. NULL is refused, while an
// empty text passes.
std::string textColumn(const SqliteStatement& row, int column, std::string_view name) {
    if (row.columnType(column) != SQLITE_TEXT) {
        invalidValue(name);
    }
    return std::string(row.text(column));
}

Json decodeStored(std::string_view text, std::string_view what) {
    return json::parse(text, "The stored " + std::string(what));
}

LaneList readLanes(std::string_view text) {
    const Json list = decodeStored(text, "lane list");
    // This must come before the test for an empty list: the JSON library also calls a null value
    // empty, so a stored "null" would otherwise turn into the default lanes.
    if (!list.is_array()) {
        throw FormatError("The stored lane list is not a JSON list.");
    }
    if (list.empty()) {
        return defaultLanes();
    }
    std::vector<TimelineLane> lanes;
    lanes.reserve(list.size());
    for (const Json& lane : list) {
        lanes.push_back(TimelineLane::fromJson(lane));
    }
    return normalizeLanes(LaneList(std::move(lanes)));
}

// Sorting by id after time gives cues at the same moment a fixed order. The query is a statement
// of its own, so the song row being read stays current. One cue that does not decode fails the
// whole list.
CueList readCues(SqliteConnection& db, const std::string& songId) {
    SqliteStatement query = db.prepare("SELECT data FROM cues WHERE song_id=? ORDER BY time_ms,id");
    query.bind(1, songId);
    std::vector<Cue> cues;
    while (query.step()) {
        cues.push_back(Cue::fromJson(decodeStored(query.text(0), "cue")));
    }
    return CueList(std::move(cues));
}

} // namespace

std::string_view CompactJsonWriter::write(const Json& value) {
    // Only the length is reset. The buffer keeps its size and old bytes, so after a text of 500
    // bytes one of 40 needs no allocation, and the view is cut at m_size to hide the rest.
    m_size = 0;
    append(value);
    return std::string_view(m_buffer.data(), m_size);
}

// Writes a cue's stored form as text, key by key, without building its JSON value.
struct CompactJsonWriter::CueOut {
    CompactJsonWriter& writer;
    // True until the first key, which opens the object with a brace where later keys put a comma.
    // The closing brace comes from write, so at least one key must be emitted to keep the text
    // balanced.
    bool first = true;

    // The name goes out unescaped, so it must hold no quote, backslash or control character.
    void key(const char* name) {
        writer.appendText(first ? "{\"" : ",\"");
        first = false;
        writer.appendText(name);
        writer.appendText("\":");
    }
    void number(std::int64_t value) {
        // Twenty digits and a sign hold any 64-bit number.
        char* out = writer.room(21);
        // The length grows by what was written, not by what was reserved: -15 adds 3 bytes, and
        // the next append overwrites the other 18. No other room call may come in between, since
        // growing the buffer can move it and leave `out` dangling.
        writer.m_size += static_cast<std::size_t>(std::to_chars(out, out + 21, value).ptr - out);
    }
    void text(const char* name, std::string_view value) {
        key(name);
        writer.appendString(value);
    }
    void integer(const char* name, std::int64_t value) {
        key(name);
        number(value);
    }
    void flag(const char* name, bool value) {
        key(name);
        writer.appendText(value ? "true" : "false");
    }
    // Each message is an object with its keys in this fixed order, and an empty vector gives "[]".
    // The kind name is written without escapes, so it must not need them.
    void messages(const char* name, const std::vector<MidiMessage>& messages) {
        key(name);
        writer.appendText("[");
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const MidiMessage& message = messages[i];
            writer.appendText(i == 0 ? "{\"kind\":\"" : ",{\"kind\":\"");
            writer.appendText(kindName(message.kind));
            writer.appendText("\",\"channel\":");
            number(message.channel);
            writer.appendText(",\"number\":");
            number(message.number);
            writer.appendText(",\"value\":");
            number(message.value);
            writer.appendText("}");
        }
        writer.appendText("]");
    }
};

std::string_view CompactJsonWriter::write(const Cue& cue) {
    m_size = 0;
    CueOut out{*this};
    // emitCueForm calls back into `out` for each field, so it decides which keys appear and in
    // what order.
    emitCueForm(cue, out);
    appendText("}");
    return std::string_view(m_buffer.data(), m_size);
}

// dump's escapes exactly: the quote, the backslash and the control characters, nothing else.
void CompactJsonWriter::appendString(std::string_view text) {
    // One pass gathers both facts needed below. Joining all bytes with "or" leaves the top bit set
    // if even one byte is not ASCII, so plain ASCII text skips the UTF-8 check.
    unsigned char highBits = 0;
    bool escapes = false;
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        highBits |= c;
        escapes = escapes || c < 0x20 || c == '"' || c == '\\';
    }
    if ((highBits & 0x80) != 0 && !text::isValidUtf8(text)) {
        throw FormatError(std::string(json::kNotUtf8));
    }
    // The common case is one block copy between two quotes: abc takes 5 bytes.
    if (!escapes) {
        char* out = room(text.size() + 2);
        out[0] = '"';
        std::memcpy(out + 1, text.data(), text.size());
        out[text.size() + 1] = '"';
        m_size += text.size() + 2;
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    // No byte takes more than six ("\u001f"), and two quotes go around them.
    char* out = room(text.size() * 6 + 2);
    // Writes through a bare pointer inside the room reserved above, so nothing in the loop may
    // call room again.
    char* next = out;
    *next++ = '"';
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes from 0x80 up are parts of UTF-8 sequences already checked above and go out
        // unchanged.
        if (c >= 0x20 && c != '"' && c != '\\') {
            *next++ = byte;
            continue;
        }
        *next++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *next++ = byte;
            break;
        case '\b':
            *next++ = 'b';
            break;
        case '\f':
            *next++ = 'f';
            break;
        case '\n':
            *next++ = 'n';
            break;
        case '\r':
            *next++ = 'r';
            break;
        case '\t':
            *next++ = 't';
            break;
        default:
            *next++ = 'u';
            *next++ = '0';
            *next++ = '0';
            *next++ = kHex[c >> 4];
            *next++ = kHex[c & 0x0f];
            break;
        }
    }
    *next++ = '"';
    // Takes only the bytes used. The text a"b reserves 20 and fills 6.
    m_size += static_cast<std::size_t>(next - out);
}

// Calls itself for each array item and object member, all into the same buffer. Object members
// keep the order in which the JSON value iterates them.
void CompactJsonWriter::append(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        appendText("null");
        break;
    case Json::value_t::boolean:
        appendText(value.get<bool>() ? "true" : "false");
        break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
        // Twenty digits and a sign hold any 64-bit number.
        char* out = room(21);
        // The two kinds need separate reads: the largest unsigned value, 18446744073709551615,
        // would come out as -1 if read as signed.
        const auto written = value.is_number_unsigned()
                                 ? std::to_chars(out, out + 21, value.get<Json::number_unsigned_t>())
                                 : std::to_chars(out, out + 21, value.get<Json::number_integer_t>());
        m_size += static_cast<std::size_t>(written.ptr - out);
        break;
    }
    case Json::value_t::string:
        appendString(value.get_ref<const std::string&>());
        break;
    case Json::value_t::array: {
        appendText("[");
        bool first = true;
        for (const Json& item : value.get_ref<const Json::array_t&>()) {
            if (!first) {
                appendText(",");
            }
            first = false;
            append(item);
        }
        appendText("]");
        break;
    }
    case Json::value_t::object: {
        appendText("{");
        bool first = true;
        for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
            if (!first) {
                appendText(",");
            }
            first = false;
            appendString(key);
            appendText(":");
            append(item);
        }
        appendText("}");
        break;
    }
    default:
        // Real numbers (and the kinds a cue never holds) keep dump's own formatting.
        appendText(value.dump());
        break;
    }
}

// The indexes fit only rows of the statement they were taken from. The first eight columns must
// exist, while the last four stay empty when missing and make readSong fall back.
SongColumns SongColumns::of(const SqliteStatement& statement) {
    SongColumns columns;
    columns.id = requiredColumn(statement, "id");
    columns.setlistId = requiredColumn(statement, "setlist_id");
    columns.name = requiredColumn(statement, "name");
    columns.duration = requiredColumn(statement, "duration");
    columns.bpm = requiredColumn(statement, "bpm");
    columns.metronome = requiredColumn(statement, "metronome");
    columns.position = requiredColumn(statement, "position");
    columns.lanes = requiredColumn(statement, "lanes");
    columns.chosenDuration = statement.columnIndex("chosen_duration");
    columns.beatsPerBar = statement.columnIndex("beats_per_bar");
    columns.beatUnit = statement.columnIndex("beat_unit");
    columns.metronomeVolume = statement.columnIndex("metronome_volume");
    return columns;
}

// The row must be one that step has just made ready. Types are checked here, but limits such as
// the tempo range are left to validateSong.
Song readSong(SqliteConnection& db, const SqliteStatement& row, const SongColumns& columns, bool loadCues) {
    Song song;
    song.id = textColumn(row, columns.id, "id");
    song.setlistId = textColumn(row, columns.setlistId, "setlist_id");
    song.name = textColumn(row, columns.name, "name");
    song.duration = integerColumn(row, columns.duration, "duration");
    // The plain duration stands in when the column is missing or holds zero or less: with a
    // duration of 180000 and a chosen length of 0, both become 180000. A NULL in an existing
    // column is still an error.
    song.chosenDuration = song.duration;
    if (columns.chosenDuration) {
        if (const Ms chosen = integerColumn(row, *columns.chosenDuration, "chosen_duration"); chosen > 0) {
            song.chosenDuration = chosen;
        }
    }
    song.bpm = smallIntegerColumn(row, columns.bpm, "bpm");
    // Unlike the other columns this one does not fail: a value other than the integer 1, even NULL
    // or text, means off.
    song.metronome =
        row.columnType(columns.metronome) == SQLITE_INTEGER && row.integer(columns.metronome) == 1;
    // Without the column, the value that a new Song starts with stays in place. The same holds for
    // the two columns below.
    if (columns.beatsPerBar) {
        song.beatsPerBar = smallIntegerColumn(row, *columns.beatsPerBar, "beats_per_bar");
    }
    if (columns.beatUnit) {
        song.beatUnit = smallIntegerColumn(row, *columns.beatUnit, "beat_unit");
    }
    if (columns.metronomeVolume) {
        const int type = row.columnType(*columns.metronomeVolume);
        // A whole volume such as 1 may be stored as an integer, so both numeric types are accepted
        // and real converts them.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
            invalidValue("metronome_volume");
        }
        song.metronomeVolume = row.real(*columns.metronomeVolume);
    }
    song.lanes = readLanes(textColumn(row, columns.lanes, "lanes"));
    song.position = integerColumn(row, columns.position, "position");
    if (loadCues) {
        song.cues = readCues(db, song.id);
    }
    return song;
}

std::string lanesText(const LaneList& lanes) {
    // Starts as an array and not as a default value, which would dump as "null" for no lanes and
    // be refused by readLanes. An empty list gives "[]", which readLanes reads back as the default
    // lanes.
    Json list = Json::array();
    for (const TimelineLane& lane : lanes) {
        list.push_back(lane.toJson());
    }
    return json::dump(list);
}

} // namespace vensara
