/*
 * Holds the text from CompactJsonWriter against what dump() gives for the same content, first for
 * plain Json values and then for cues. The expected text is computed at run time, so the tests pin
 * agreement between two routes and not a fixed spelling. Text that is not UTF-8 must end in
 * FormatError. Within a test one writer handles the whole list, so remains of an earlier write
 * would show in a later result.
 */
#include "song_rows.h"

#include "errors.h"
#include "json_text.h"
#include "sequence.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace vensara {
namespace {

TEST(CompactJsonWriter, WritesWhatDumpWrites) {
    // Built one character at a time because the first is NUL, which would end a string made from a
    // plain literal. It holds the 32 characters 0x00 to 0x1f, which JSON accepts inside strings
    // only when escaped.
    std::string everyControl;
    for (char c = 0; c < 0x20; ++c) {
        everyControl += c;
    }
    const Json values[] = {
        Json(),
        Json(true),
        Json(false),
        Json(0),
        Json(-42),
        Json(std::numeric_limits<std::int64_t>::min()),
        Json(std::numeric_limits<std::uint64_t>::max()),
        Json(0.6),
        Json(1.0),
        Json(-0.0),
        Json(1e300),
        Json(std::numeric_limits<double>::quiet_NaN()),
        Json(""),
        Json("plain"),
        Json("quote \" backslash \\ slash / delete \x7f"),
        Json(everyControl),
        Json("Caf\u00e9 \u2013 \U0001F3B8 end"),
        Json::array(),
        Json::object(),
        Json::parse(R"([1,[2,[]],{"a":{}},"x"])"),
        Json::parse(R"({"id":"c1","name":"Kick \"loud\"","timeMs":1000,"kind":"noteOn","messages":)"
                    R"([{"kind":"noteOn","channel":1},{"kind":"controlChange","channel":16}],"on":true,)"
                    R"("tempo":90.5,"k\u00e9y\n":null})"),
    };
    CompactJsonWriter writer;
    for (const Json& value : values) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(writer.write(value), value.dump());
    }
}

TEST(CompactJsonWriter, TextThatIsNotUtf8FailsAsJsonDumpFails) {
    const std::string malformed[] = {
        "\xff",
        "a\xc3",             // cut short
        "\xc0\x80",          // overlong
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\x80 continuation", // no lead byte
    };
    CompactJsonWriter writer;
    for (const std::string& text : malformed) {
        // The bad text is tried as a bare string, as an object key and as an array element after a
        // good one, so a check on values alone would not pass.
        for (const Json& value : {Json(text), Json{{text, 1}}, Json::array({"fine", text})}) {
            for (const auto& write : std::initializer_list<std::function<void()>>{
                     [&] { json::dump(value); }, [&] { json::dump(value, 2); },
                     [&] { writer.write(value); }}) {
                try {
                    write();
                    // Reached only when the write returns normally. ADD_FAILURE records the
                    // failure without throwing, so the remaining combinations still run.
                    ADD_FAILURE() << "no error";
                } catch (const FormatError& error) {
                    EXPECT_EQ(error.message(), json::kNotUtf8);
                }
            }
        }
    }
}

TEST(CompactJsonWriter, WritesEachCueAsItsJsonFormDumps) {
    std::vector<Cue> cues;
    // Remainders of i vary which optional fields are set: cue 0 has a tempo and on = false, cue 1
    // has audio and messages but no tempo, cue 2 has a tempo and a count-in style.
    for (int i = 0; i < kEventKindCount; ++i) {
        CueData d;
        d.id = "cue_" + std::to_string(i);
        d.name = "Caf\u00e9 \"line\"\n\t\x01";
        // The cast relies on the kinds being numbered from 0 to kEventKindCount - 1 without gaps.
        d.kind = static_cast<EventKind>(i);
        d.timeMs = std::numeric_limits<std::int64_t>::max() - i;
        d.channel = -3;
        d.durationMs = 250;
        d.offsetMs = i % 2 == 0 ? 0 : 40;
        d.note = "a note \\ with a backslash";
        d.laneId = i % 3 == 0 ? "audio-7" : "backing-2";
        if (i % 2 == 1) {
            d.audioId = "a-b_c";
            d.audioDurationMs = 9000;
        }
        if (i % 4 == 1) {
            d.messages = {MidiMessage{EventKind::controlChange, 3, 7, 127},
                          MidiMessage{EventKind::tempo, 1, 2, 3}};
        }
        d.tempo = i % 2 == 0 ? std::optional<int>(-7) : std::nullopt;
        d.on = i % 4 == 0 ? std::optional<bool>(false) : std::nullopt;
        d.count = i % 4 == 2 ? std::optional<CountIn>(CountIn::twoThenFour) : std::nullopt;
        cues.push_back(Cue(std::move(d)));
    }
    CompactJsonWriter writer;
    for (const Cue& cue : cues) {
        EXPECT_EQ(writer.write(cue), cue.toJson().dump()) << kindName(cue.kind());
    }
    CueData broken;
    broken.name = "\xff";
    EXPECT_THROW(writer.write(Cue(broken)), FormatError);
}

} // namespace
} // namespace vensara
