/*
 * Pins how the dialogs' number fields turn milliseconds into seconds text and typed text back into
 * values. The formatting tests go from Ms to text. The reading tests go the other way and expect
 * nullopt for text that is not a number from end to end. The bounds tests add a range to the
 * reading and treat both ends as allowed.
 */
#include "cue_fields.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

TEST(CueFields, SecondsTextHasExactlyThreeDecimals) {
    EXPECT_EQ(secondsText(12500), "12.500");
    EXPECT_EQ(secondsText(0), "0.000");
    EXPECT_EQ(secondsText(7), "0.007");
    EXPECT_EQ(secondsText(3600000), "3600.000");
}

// Reading rounds to the nearest millisecond: 0.0004 s is 0.4 ms and gives 0, while 0.0005 s gives
// 1. One comma may stand for the decimal point, but 1,5,0 is refused, as are hex digits and values
// too large for a double.
TEST(CueFields, ReadsSecondsAsWholeMilliseconds) {
    const struct {
        const char* text;
        std::optional<Ms> ms;
    } cases[] = {
        {"1,5", 1500},         {"1.5", 1500},          {"0.0004", 0},
        {"0.0005", 1},         {" 2.25 ", 2250},       {"64.001", 64001},
        {"+3", 3000},          {"1e1", 10000},         {".5", 500},
        {"-0.25", -250},       {"", std::nullopt},     {"   ", std::nullopt},
        {"abc", std::nullopt}, {"1.5s", std::nullopt}, {"1,5,0", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt},  {"1e999", std::nullopt},
        {"+-1", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readSecondsAsMs(c.text), c.ms) << '"' << c.text << '"';
    }
}

TEST(CueFields, TheExactUpperBoundIsWithinAndOneMillisecondMoreIsNot) {
    // 64.001 * 1000 is a hair above 64001 as a double: the stored value decides.
    EXPECT_TRUE(secondsWithin("64.001", 0, 64001));
    EXPECT_TRUE(secondsWithin("64,001", 0, 64001));
    EXPECT_FALSE(secondsWithin("64.002", 0, 64001));
    EXPECT_TRUE(secondsWithin("0", 0, 64001));
    EXPECT_FALSE(secondsWithin("-1", 0, 64001));
    EXPECT_FALSE(secondsWithin("junk", 0, 64001));
}

// secondsReal drops trailing zeros down to one decimal, so 61234 stays 61.234 and 60000 becomes
// 60.0. secondsOneDecimal rounds instead: 2450 gives 2.5 and 30049 gives 30.0.
TEST(CueFields, RealTextKeepsAtLeastOneDecimal) {
    EXPECT_EQ(secondsReal(60000), "60.0");
    EXPECT_EQ(secondsReal(61234), "61.234");
    EXPECT_EQ(secondsReal(100), "0.1");
    EXPECT_EQ(secondsReal(0), "0.0");
    EXPECT_EQ(secondsReal(600000), "600.0");
    EXPECT_EQ(secondsOneDecimal(2450), "2.5");
    EXPECT_EQ(secondsOneDecimal(30049), "30.0");
    EXPECT_EQ(secondsOneDecimal(0), "0.0");
}

// The range 20 to 300 includes both ends. Digits too long for an int give nullopt instead of a
// wrapped value.
TEST(CueFields, WholeNumbersIgnoreBlanksAndKeepToTheirBounds) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"120", 120},          {" 120 ", 120},        {"\t20", 20},
        {"300", 300},          {"19", std::nullopt},  {"301", std::nullopt},
        {"", std::nullopt},    {"  ", std::nullopt},  {"12.0", std::nullopt},
        {"1e2", std::nullopt}, {"abc", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readWholeNumber(c.text, 20, 300), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(boundsMessage(1, 16), "1 to 16");
}

} // namespace
} // namespace vensara
