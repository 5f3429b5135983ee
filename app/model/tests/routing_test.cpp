/*
 * Checks how an audio route becomes text and back, how the routes are read from stored settings,
 * and which outlets a device with a given number of channels offers. The routing tests hand
 * readRouting a lookup function over a map, so a case lists just the keys that are stored. Text
 * that can't be read gives the route {"", 0, 2}, which the tests take as the sign of a fallback.
 */
#include "routing.h"

#include <gtest/gtest.h>
#include <map>
#include <unordered_set>

namespace vensara {
namespace {

SettingsReader readerOf(std::map<std::string, std::string, std::less<>> values) {
    return [values = std::move(values)](std::string_view key) -> std::optional<std::string> {
        // An absent key gives nullopt while a stored empty text gives an empty string. The map's
        // std::less<> lets find take the string_view directly.
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(AudioRoute, TextRoundTripsAndMalformedTextsReadAsTheDefault) {
    for (const AudioRoute& route : {AudioRoute{"abc", 2, 1}, AudioRoute{"", 0, 2}, AudioRoute{"x", 7, 1}}) {
        EXPECT_EQ(AudioRoute::decode(route.encode()), route);
    }
    EXPECT_EQ((AudioRoute{"abc", 2, 1}.encode()), "abc|2|1");
    EXPECT_EQ(AudioRoute::decode("abc|2|1"), (AudioRoute{"abc", 2, 1}));
    EXPECT_EQ(AudioRoute::decode("|0|2"), (AudioRoute{"", 0, 2}));
    EXPECT_EQ(AudioRoute::decode("abc|+3|2"), (AudioRoute{"abc", 3, 2}));
    const AudioRoute fallback{"", 0, 2};
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits; the route would then keep the device
    // "abc", so the comparison with the fallback would show it. A leading plus is read, as above,
    // but a blank or a minus is not.
    for (const char* malformed : {"abc|2", "abc|-1|2", "abc|0|3", "abc|x|2", "abc|2|1|x", "", "abc| 2|1",
                                  "abc|2.0|1", "abc|99999999999999999999|1", "abc|4294967296|2"}) {
        EXPECT_EQ(AudioRoute::decode(malformed), fallback) << malformed;
    }
    EXPECT_EQ(AudioRoute::decode(std::nullopt), fallback);
}

TEST(AudioRoute, EqualRoutesHashAlike) {
    const std::unordered_set<AudioRoute> routes{
        {"a", 0, 2}, {"a", 0, 2}, {"a", 1, 2}, {"a", 0, 1}, {"b", 0, 2}};
    // Five entries with one repeat leave four; the other three each differ from the first in a
    // single field.
    EXPECT_EQ(routes.size(), 4u);
}

TEST(ReadRouting, ReadsEachSourceUnderItsWord) {
    const auto routes =
        readerOf({{"route.audio", "in|2|1"}, {"route.backing", "bad"}, {"route.metronome", "m|4|2"}});
    const auto read = readRouting(routes);
    EXPECT_EQ(read.at(AudioSource::cues), (AudioRoute{"in", 2, 1}));
    EXPECT_EQ(read.at(AudioSource::backing), (AudioRoute{"", 0, 2}));
    EXPECT_EQ(read.at(AudioSource::click), (AudioRoute{"m", 4, 2}));
    EXPECT_EQ(label(AudioSource::click), "Click");
    EXPECT_EQ(routeSetting(AudioSource::cues), "route.audio");
}

TEST(ReadRouting, OlderClickDeviceCountsOnlyWhileNoClickRouteIsStored) {
    EXPECT_EQ(readRouting(readerOf({{"metronome_output", "old"}})).at(AudioSource::click),
              (AudioRoute{"old", 0, 2}));
    EXPECT_EQ(readRouting(readerOf({{"metronome_output", ""}})).at(AudioSource::click),
              (AudioRoute{"", 0, 2}));
    // Even a malformed stored click route wins over the older key.
    EXPECT_EQ(readRouting(readerOf({{"metronome_output", "old"}, {"route.metronome", "junk"}}))
                  .at(AudioSource::click),
              (AudioRoute{"", 0, 2}));
}

std::vector<std::string> labels(const std::vector<Outlet>& outlets) {
    std::vector<std::string> out;
    for (const Outlet& outlet : outlets) {
        out.push_back(outlet.label);
    }
    return out;
}

TEST(OutletsFor, OffersStereoSidesOrPairsThenSingles) {
    const std::vector<Outlet> stereo{{"ST", {"d", 0, 2}}, {"L", {"d", 0, 1}}, {"R", {"d", 1, 1}}};
    EXPECT_EQ(outletsFor("d", 2), stereo);
    EXPECT_EQ(outletsFor("d", 1), stereo);
    EXPECT_EQ(outletsFor("d", 0), stereo);
    // Five channels make two pairs, and the fifth is offered just as a single. Labels count from 1
    // and routes from 0, so "3/4" starts at channel 2.
    const auto five = outletsFor("d", 5);
    EXPECT_EQ(labels(five), (std::vector<std::string>{"1/2", "3/4", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(five[1].route, (AudioRoute{"d", 2, 2}));
    EXPECT_EQ(five[6].route, (AudioRoute{"d", 4, 1}));
    EXPECT_EQ(labels(outletsFor("d", 4)), (std::vector<std::string>{"1/2", "3/4", "1", "2", "3", "4"}));
}

} // namespace
} // namespace vensara
