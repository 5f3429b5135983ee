// The song and cue JSON forms as packages and the database hand them over. Every text reads to a value or
// fails with one of our errors; a cue or song that reads writes back to JSON that reads to the same stored
// form, and a song that passes its checks passes them again after the round trip.

#include "errors.h"
#include "fuzz_folder.h"
#include "json_read.h"
#include "json_text.h"
#include "library_store.h"
#include "sequence.h"
#include "song_validation.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vensara;

// Anything that a reader accepted must also be writable, so an error here is a finding and not a
// refusal. As fail does not return, no value is needed after the catch.
std::string storedText(const Json& value) {
    try {
        return json::dump(value);
    } catch (const VensaraError& error) {
        fuzz::fail(std::string("a value that was read does not write: ") + error.what());
    }
}

Json reparsed(const std::string& text, std::string_view what) {
    try {
        return json::parse(text, what);
    } catch (const VensaraError& error) {
        fuzz::fail(std::string(what) + " written back does not parse: " + error.what());
    }
}

// A refusal by the first read is a valid outcome and ends the check; from then on every
// VensaraError is a broken property. The first written text is compared with the second, not with
// the input, so a reader may fill in or drop fields as long as the written form stays the same.
void checkCue(const Json& value) {
    std::optional<Cue> cue;
    try {
        cue = Cue::fromJson(value);
    } catch (const VensaraError&) {
        return;
    }
    try {
        cue->checkStoredForm();
    } catch (const VensaraError& error) {
        fuzz::fail(std::string("a cue that was read fails its stored-form check: ") + error.what());
    }
    const std::string text = storedText(cue->toJson());
    std::optional<Cue> again;
    try {
        // A text that does not parse already stops the run inside reparsed, so the catch below
        // reports cues that parse and are then refused.
        again = Cue::fromJson(reparsed(text, "a cue"));
    } catch (const VensaraError& error) {
        fuzz::fail("a cue written back does not read: " + std::string(error.what()) + "\n" + text);
    }
    if (storedText(again->toJson()) != text) {
        fuzz::fail("a cue reads back to another cue:\n" + text);
    }
}

// Works like checkCue, but compares the messages themselves with their own operator instead of
// their written texts.
void checkMessage(const Json& value) {
    std::optional<MidiMessage> message;
    try {
        message = MidiMessage::fromJson(value);
    } catch (const VensaraError&) {
        return;
    }
    try {
        if (MidiMessage::fromJson(reparsed(storedText(message->toJson()), "a MIDI message")) != *message) {
            fuzz::fail("a MIDI message reads back to another");
        }
    } catch (const VensaraError& error) {
        fuzz::fail(std::string("a MIDI message written back does not read: ") + error.what());
    }
}

void checkLane(const Json& value) {
    std::optional<TimelineLane> lane;
    try {
        lane = TimelineLane::fromJson(value);
    } catch (const VensaraError&) {
        return;
    }
    const std::string text = storedText(lane->toJson());
    try {
        if (storedText(TimelineLane::fromJson(reparsed(text, "a lane")).toJson()) != text) {
            fuzz::fail("a lane reads back to another lane:\n" + text);
        }
    } catch (const VensaraError& error) {
        fuzz::fail("a lane written back does not read: " + std::string(error.what()) + "\n" + text);
    }
}

// The song of a map as a package holds it: its cues in "cues", checked as saving checks it.
std::optional<Song> readSong(const Json& map) {
    // One try covers reading, normalising and validating, so an error in a single cue refuses the
    // whole song.
    try {
        std::vector<Cue> cues;
        if (const Json* list = json::optionalList(map, "cues", "song")) {
            for (const Json& entry : *list) {
                cues.push_back(Cue::fromJson(entry));
            }
        }
        // Fixed ids keep the first and second pass alike; fresh ones could differ between them
        // without any fault of the reader.
        Song song = normalisedForSaving(Song::fromJson(map, CueList(std::move(cues)), "song-1", "setlist-1"));
        validateSong(song);
        return song;
    } catch (const VensaraError&) {
        return std::nullopt;
    }
}

// Arrays, numbers and other values that are not objects are passed over here, though the other
// three checks do receive them.
void checkSong(const Json& value) {
    if (!value.is_object()) {
        return;
    }
    const std::optional<Song> song = readSong(value);
    if (!song) {
        return;
    }
    const std::string text = storedText(song->toJson());
    // The written song goes through normalising and validation again. A normalising step that
    // moved a value a second time would therefore show as a different text below.
    const std::optional<Song> again = readSong(reparsed(text, "a song"));
    if (!again) {
        fuzz::fail("a valid song written back does not read or check:\n" + text);
    }
    if (storedText(again->toJson()) != text) {
        fuzz::fail("a song reads back to another song:\n" + text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Json value;
    try {
        value = json::parse(text, "The text");
    } catch (const FormatError&) {
        // Only a FormatError counts as a refused text. Another kind of exception would leave this
        // function uncaught and end the run.
        return 0;
    }
    checkCue(value);
    checkMessage(value);
    checkLane(value);
    checkSong(value);
    return 0;
}
