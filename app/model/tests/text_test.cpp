#include "text.h"

#include <gtest/gtest.h>

namespace vensara::text {
namespace {

TEST(Text, CountsUtf16CodeUnits) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("Verse"), 5u);
    EXPECT_EQ(utf16Length("Gr\u00FC\u00DFe"), 5u);
    EXPECT_EQ(utf16Length("\u2013"), 1u);
    EXPECT_EQ(utf16Length("\U0001F3B8 solo"), 7u); // a surrogate pair counts twice
    EXPECT_EQ(utf16Length("\xFF\xFE"), 2u);        // malformed bytes count one each
}

TEST(Text, CutsAtUtf16UnitsOnCodePointBoundaries) {
    EXPECT_EQ(firstUtf16Units("Verse", 80), "Verse");
    EXPECT_EQ(firstUtf16Units("Verse", 3), "Ver");
    EXPECT_EQ(firstUtf16Units("Gr\u00FC\u00DFe", 3), "Gr\u00FC"); // two bytes, one unit
    // A pair that would be split is left out whole.
    EXPECT_EQ(firstUtf16Units("ab\U0001F3B8", 3), "ab");
    EXPECT_EQ(firstUtf16Units("ab\U0001F3B8", 4), "ab\U0001F3B8");
    EXPECT_EQ(firstUtf16Units("", 0), "");
}

TEST(Text, ComparesInUtf16Order) {
    EXPECT_LT(compareUtf16("a", "b"), 0);
    EXPECT_GT(compareUtf16("ab", "a"), 0);
    EXPECT_EQ(compareUtf16("\u00E9", "\u00E9"), 0);
    // U+FF5E sorts after U+1F3B8 by code point, but before it in UTF-16 (its surrogates start at 0xD83C).
    EXPECT_GT(compareUtf16("\uFF5E", "\U0001F3B8"), 0);
    EXPECT_LT(compareUtf16("\U0001F3B8", "\U0001F3B9"), 0);
    EXPECT_LT(compareUtf16("1700000000000000_1", "1700000000000000_2"), 0);
}

TEST(Text, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(trimmed("  Chorus \t\n"), "Chorus");
    EXPECT_EQ(trimmed("\u00A0\u3000Bridge\u2003\uFEFF"), "Bridge");
    EXPECT_EQ(trimmed(" \u00A0 "), "");
    EXPECT_EQ(trimmed("a b"), "a b");
    EXPECT_EQ(trimmed("\u00E9"), "\u00E9");
}

TEST(Text, ValidatesUtf8) {
    EXPECT_TRUE(isValidUtf8("plain \u00E9 \U0001F3B8"));
    EXPECT_FALSE(isValidUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));     // cut short
}

} // namespace
} // namespace vensara::text
