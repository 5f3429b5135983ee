/*
 * Pins how the page's console orders, stamps and trims its lines, newest first. A report adds a
 * stamped line and becomes the status text, a status alone adds no line, and a cue line goes in
 * without a stamp.
 */
#include "page_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace vensara {
namespace {

TEST(PageConsole, ReportsStampThePlayheadSetTheStatusLineAndKeepTheirKind) {
    PageConsole console;
    // 61200 ms is 1 minute and 1.2 seconds, hence the stamp [01:01.200] below.
    console.report("Playing", 61'200);
    console.setStatus("Could not stop MIDI notes: Bad state: x");
    EXPECT_EQ(console.statusText(), "Could not stop MIDI notes: Bad state: x");
    console.report("Seek failed: Bad state: x", 0, ReportKind::failure);
    console.addCueLine("MARKER  00:00.000  Intro · Marker");
    EXPECT_EQ(console.lines(),
              (std::deque<ConsoleLine>{{"MARKER  00:00.000  Intro · Marker"},
                                       {"[00:00.000] Seek failed: Bad state: x", ReportKind::failure},
                                       {"[01:01.200] Playing"}}));
}

TEST(PageConsole, KeepsTwoHundredReportsOrSixtyLinesAfterACueLineDroppingOneAtATime) {
    PageConsole console;
    for (int i = 0; i < 201; ++i) {
        console.report("report " + std::to_string(i), 0);
    }
    EXPECT_EQ(console.lines().size(), 200u);
    EXPECT_EQ(console.lines().back().text, "[00:00.000] report 1");

    // A cue line over a full console drops only the oldest line.
    console.addCueLine("cue 0");
    EXPECT_EQ(console.lines().size(), 200u);
    // Each cue line adds one and drops one, so the count stays at 200 instead of falling to sixty.
    for (int i = 1; i < 200; ++i) {
        console.addCueLine("cue " + std::to_string(i));
    }
    EXPECT_EQ(console.lines().size(), 200u);
    console.clear();
    // Counting from empty, the 61st cue line pushes out "cue 0".
    for (int i = 0; i < 61; ++i) {
        console.addCueLine("cue " + std::to_string(i));
    }
    EXPECT_EQ(console.lines().size(), 60u);
    EXPECT_EQ(console.lines().front().text, "cue 60");
    EXPECT_EQ(console.lines().back().text, "cue 1");
}

} // namespace
} // namespace vensara
