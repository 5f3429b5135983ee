#include "page_console.h"

#include <gtest/gtest.h>

#include <string>

namespace vensara {
namespace {

TEST(PageConsole, ReportsStampThePlayheadAndSetTheStatusLine) {
    PageConsole console;
    console.report("Playing", 61'200);
    console.setStatus("Could not stop MIDI notes: Bad state: x");
    EXPECT_EQ(console.statusText(), "Could not stop MIDI notes: Bad state: x");
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines().front(), "[01:01.200] Playing");
}

TEST(PageConsole, KeepsTwoHundredReportsOrSixtyLinesAfterACueLineDroppingOneAtATime) {
    PageConsole console;
    for (int i = 0; i < 201; ++i) {
        console.report("report " + std::to_string(i), 0);
    }
    EXPECT_EQ(console.lines().size(), 200u);
    EXPECT_EQ(console.lines().back(), "[00:00.000] report 1");

    // A cue line over a full console drops only the oldest line.
    console.addCueLine("cue 0");
    EXPECT_EQ(console.lines().size(), 200u);
    for (int i = 1; i < 200; ++i) {
        console.addCueLine("cue " + std::to_string(i));
    }
    EXPECT_EQ(console.lines().size(), 200u);
    console.clear();
    for (int i = 0; i < 61; ++i) {
        console.addCueLine("cue " + std::to_string(i));
    }
    EXPECT_EQ(console.lines().size(), 60u);
    EXPECT_EQ(console.lines().front(), "cue 60");
    EXPECT_EQ(console.lines().back(), "cue 1");
}

} // namespace
} // namespace vensara
