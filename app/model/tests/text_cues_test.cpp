/*
 * Checks how timed cues become the text line on show. One test filters a mixed cue list down to a
 * single kind, sorted by time. The other asks, for short line lists, which index is in force at a
 * time and whether that line is still shown. Both build their cues through one helper, and the
 * table lists are already in time order, as the lookup expects.
 */
#include "text_cues.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vensara {
namespace {

// The kind defaults to lyric because the lookup never reads it; only the filter test sets others.
Cue line(std::string id, Ms time, Ms length, EventKind kind = EventKind::lyric) {
    CueData d;
    d.id = std::move(id);
    d.name = "Line " + d.id;
    d.kind = kind;
    d.timeMs = time;
    d.durationMs = length;
    return Cue(std::move(d));
}

TEST(TextCues, TakesTheCuesOfOneKindInTimeOrder) {
    // The list is out of order on purpose: l2 at 3000 precedes l1 at 1000, so an unsorted result
    // fails.
    const CueList cues{line("l2", 3000, 500), line("c1", 0, 500, EventKind::chord), line("l1", 1000, 500),
                       line("m", 2000, 0, EventKind::note)};
    const auto lyrics = textCues(cues, EventKind::lyric);
    ASSERT_EQ(lyrics.size(), 2u);
    EXPECT_EQ(lyrics[0].id(), "l1");
    EXPECT_EQ(lyrics[1].id(), "l2");
    const auto chords = textCues(cues, EventKind::chord);
    ASSERT_EQ(chords.size(), 1u);
    EXPECT_EQ(chords[0].id(), "c1");
}

TEST(TextCues, LineInForceAndWhetherItIsStillShown) {
    struct Case {
        const char* what;
        std::vector<Cue> lines;
        Ms t;
        std::ptrdiff_t index;
        bool sounding;
    };
    // The line ends at 1500 but stays shown until 1000 + 1800 = 2800, the minimum display time.
    const std::vector<Cue> alone{line("a", 1000, 500)};
    const std::vector<Cue> followed{line("a", 1000, 500), line("b", 2000, 500)};
    // b is held back until a ends at 5000.
    const std::vector<Cue> held{line("a", 1000, 4000), line("b", 2000, 3500)};
    // c starts after b's end and is not held back by a.
    const std::vector<Cue> skipped{line("a", 1000, 4000), line("b", 2000, 500), line("c", 3000, 500)};
    const std::vector<Case> cases{
        {"no lines", {}, 1000, -1, false},
        {"before the first line", alone, 999, -1, false},
        {"at its start", alone, 1000, 0, true},
        {"shown 1.8 s after its start", alone, 2799, 0, true},
        {"gone 1.8 s after its start", alone, 2800, 0, false},
        {"just before the next line", followed, 1999, 0, true},
        {"the next line ends it", followed, 2000, 1, true},
        {"a long line holds the next back", held, 4999, 0, true},
        {"the held line takes over when the one before ends", held, 5000, 1, true},
        {"shown to its own end when that is later", held, 5499, 1, true},
        {"gone after its own end", held, 5500, 1, false},
        {"only the line right before pushes a line back", skipped, 3000, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textIndexAt(c.lines, c.t), c.index);
        EXPECT_EQ(textSounding(c.lines, c.t), c.sounding);
    }
}

} // namespace
} // namespace vensara
