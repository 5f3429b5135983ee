/*
 * Checks the bounded JSON parser from three sides: it builds the same values as the library's
 * parser, it refuses text that is malformed, too deep or too full with a fixed message, and it
 * still reads what a large song writes. The helpers generate the long texts, so that the cases can
 * sit exactly at a limit or just beyond it.
 */
#include "json_text.h"

#include "errors.h"
#include "sequence.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace vensara {
namespace {

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

// The last comma becomes the closing brace, so count must be at least 1: 2 gives {"k0":0,"k1":1}.
// The repeated key follows k0, k10, k20 and so on; with 100 keys it occurs ten times, the last
// time with the value 90.
std::string objectOfKeys(std::size_t count, std::string_view repeatedKey = {}) {
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i) {
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        if (!repeatedKey.empty() && i % 10 == 0) {
            text += "\"" + std::string(repeatedKey) + "\":" + std::to_string(i) + ",";
        }
    }
    text.back() = '}';
    return text;
}

std::string nested(std::size_t depth) {
    return repeated("[", depth) + repeated("]", depth);
}

// An accepted text gives the empty string, which matches none of the expected failures.
std::string failureOf(const std::string& text) {
    try {
        json::parse(text, "The text");
    } catch (const FormatError& error) {
        return error.message();
    }
    return "";
}

TEST(JsonText, BuildsWhatTheLibrarysParserBuilds) {
    const std::string texts[] = {
        "null",
        " 1 ",
        R"("Caf\u00e9 \ud83c\udfb8")",
        R"([1,-2,3.5,1e300,18446744073709551615,true,false,null,"x",[],{}])",
        R"({"b":1,"a":{"c":[1,{"d":null}]},"e":[]})",
        // A repeated key keeps its first place and takes its last value, in small objects and in wide ones.
        R"({"a":1,"b":2,"a":3})",
        objectOfKeys(100, "again"),
        nested(json::kMaxDepth),
    };
    for (const std::string& text : texts) {
        // Comparing the dumps checks the order of the keys and the form of the numbers as well as
        // the values.
        EXPECT_EQ(json::parse(text, "The text").dump(), Json::parse(text).dump()) << text.substr(0, 80);
    }
}

TEST(JsonText, RefusesTextBeyondItsBoundsBeforeBuildingIt) {
    const struct {
        const char* what;
        std::string text;
        const char* failure;
    } cases[] = {
        {"one level too deep", nested(json::kMaxDepth + 1), "The text is nested too deeply."},
        {"20,000 levels", nested(20000), "The text is nested too deeply."},
        {"deep inside an object", "{\"a\":{\"b\":" + nested(40) + "}}", "The text is nested too deeply."},
        {"a key too many", objectOfKeys(json::kMaxKeys + 1), "The text holds too many values."},
        {"denser than any stored form", "[" + repeated("0,", 10000) + "0]",
         "The text holds too many values."},
        {"empty lists", "{\"x\":[" + repeated("[],", 10000) + "[]]}", "The text holds too many values."},
        {"not JSON", "{\"a\":", "The text is not valid JSON."},
        {"text after the value", "{} x", "The text is not valid JSON."},
        {"not UTF-8", "[\"\xff\"]", "The text is not valid JSON."},
        {"a number beyond a double", "[1e400]", "The text is not valid JSON."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.text), c.failure) << c.what;
    }
    // Exactly the limit passes, where one key more is refused above.
    EXPECT_EQ(json::parse(objectOfKeys(json::kMaxKeys), "The text").size(), json::kMaxKeys);
}

// The bound on values must not refuse the application's own data. Cues with few fields set and
// lanes with empty texts pack many values into few bytes, and the cue and lane lists are also
// parsed alone, without the rest of the song around them.
TEST(JsonText, ReadsTheDensestStoredForms) {
    Song song;
    std::vector<Cue> cues;
    for (int i = 0; i < 5000; ++i) {
        CueData marker;
        marker.kind = EventKind::note;
        cues.push_back(Cue(std::move(marker)));
        CueData lyric;
        lyric.kind = EventKind::lyric;
        lyric.durationMs = 1;
        cues.push_back(Cue(std::move(lyric)));
    }
    song.cues = CueList(std::move(cues));
    std::vector<TimelineLane> lanes(5000, TimelineLane{"", ""});
    song.lanes = LaneList(std::move(lanes));
    for (const Json& form : {song.toJson(), song.toJson()["cues"], song.toJson()["lanes"]}) {
        EXPECT_NO_THROW(json::parse(form.dump(), "The text"));
    }
}

} // namespace
} // namespace vensara
