#pragma once

#include "sequence.h"
#include "sqlite_connection.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// How a song maps onto its songs row and cue rows.
namespace vensara {

// Where the columns of a "SELECT * FROM songs" row are; the metre, click-volume and chosen-length columns
// are missing in files that are still being upgraded.
struct SongColumns {
    int id = 0;
    int setlistId = 0;
    int name = 0;
    int duration = 0;
    int bpm = 0;
    int metronome = 0;
    int position = 0;
    int lanes = 0;
    std::optional<int> chosenDuration;
    std::optional<int> beatsPerBar;
    std::optional<int> beatUnit;
    std::optional<int> metronomeVolume;

    static SongColumns of(const SqliteStatement& statement);
};

// The song of the current row, with its cues read from the cue rows when `loadCues` is set. A value that
// does not read (wrong type, lanes or cue text that is not valid) is a format or argument error.
Song readSong(SqliteConnection& db, const SqliteStatement& row, const SongColumns& columns, bool loadCues);

// The compact JSON text of the lane list that the song row holds.
std::string lanesText(const LaneList& lanes);

// Writes compact JSON texts, byte for byte what `dump()` gives. A save writes thousands of cue texts: this
// writer puts them straight into one buffer that it keeps from text to text, where `dump` decodes every byte
// and passes it through an output adapter into a new string. Text that is not valid UTF-8 fails as
// `json::dump` fails on it.
class CompactJsonWriter {
public:
    // The text of the value, valid until the next call.
    std::string_view write(const Json& value);
    // The text of the cue's JSON form (what `cue.toJson()` dumps to), valid until the next call.
    std::string_view write(const Cue& cue);

private:
    struct CueOut;

    void append(const Json& value);
    void appendString(std::string_view text);
    void appendText(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        m_size += text.size();
    }
    // Room for `count` more bytes at the end of the text, which then grows by what the caller writes.
    char* room(std::size_t count) {
        if (m_buffer.size() - m_size < count) {
            m_buffer.resize(std::max(m_buffer.size() * 2, m_size + count));
        }
        return m_buffer.data() + m_size;
    }

    std::string m_buffer;
    std::size_t m_size = 0;
};

} // namespace vensara
