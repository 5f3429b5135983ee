/*
 * Checks the operations that keep a song's sections in order: tidying them to the song's length,
 * splitting one, moving a shared boundary, and finding the points to jump to. Most tests are
 * tables that give sections as (time, span) pairs in milliseconds, build a cue list from them, run
 * one operation and compare the pairs that come out. List order and time order are kept apart
 * throughout: sections are worked on by time, while the resulting list keeps the places the cues
 * had. Where an operation has nothing to do or refuses, sameAs checks that the list passed in is
 * what comes back.
 */
#include "sections.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vensara {
namespace {

using Extents = std::vector<std::pair<Ms, Ms>>; // time, span

Cue cueOf(EventKind kind, std::string id, Ms time, Ms length = 0) {
    CueData d;
    d.id = std::move(id);
    // Built from d.id because id has already been moved from.
    d.name = "Cue " + d.id;
    d.kind = kind;
    d.timeMs = time;
    d.durationMs = length;
    return Cue(std::move(d));
}

Cue section(std::string id, Ms time, Ms length) {
    return cueOf(EventKind::section, std::move(id), time, length);
}

// Sections named s0, s1, ... in the order given.
CueList sectionList(const Extents& extents) {
    std::vector<Cue> cues;
    for (const auto& [time, span] : extents) {
        cues.push_back(section("s" + std::to_string(cues.size()), time, span));
    }
    return CueList(std::move(cues));
}

// Keeps the order it is given, so toVector() as input checks list order and sectionsOf() checks
// time order.
Extents extentsOf(const std::vector<Cue>& cues) {
    Extents out;
    for (const auto& cue : cues) {
        out.emplace_back(cue.timeMs(), cue.spanMs());
    }
    return out;
}

std::vector<std::string> idsOf(const CueList& cues) {
    std::vector<std::string> out;
    for (const auto& cue : cues) {
        out.push_back(cue.id());
    }
    return out;
}

std::vector<std::string> idsOf(const std::vector<Cue>& cues) {
    return idsOf(CueList(cues));
}

// Spells out the expected values by hand instead of calling wholeSong, so a changed default fails
// the test rather than moving along with it. Fields not set here keep what CueData starts with.
CueData sectionDefaults(std::string id, std::string name, Ms time, Ms length) {
    CueData d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.timeMs = time;
    d.channel = 1;
    d.number = 60;
    d.value = 100;
    d.kind = EventKind::section;
    d.audioDurationMs = 0;
    d.durationMs = length;
    d.offsetMs = 0;
    d.note = "";
    d.laneId = "sections";
    d.messages = {};
    return d;
}

TEST(Sections, NewSectionsCarryTheSectionDefaults) {
    EXPECT_EQ(wholeSong(60000, "w").data(), sectionDefaults("w", "Section 1", 0, 60000));
    // A song of 40 ms still gets a section of 100, the shortest length a section may have.
    EXPECT_EQ(wholeSong(40, "w").durationMs(), 100);

    const CueList split = splitSection(CueList{section("a", 0, 10000)}, 4000, "n");
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1].data(), sectionDefaults("n", "Section 2", 4000, 6000));
}

TEST(TidySections, LaysSectionsEndToEndOverTheSong) {
    struct Case {
        const char* what;
        Extents sections;
        Ms length;
        Extents expected;
    };
    // Sections are taken by time, each starting where the one before ends, and the last one kept
    // reaches the song's end. With {0, 30} and {30, 1000} in a song of 2000, the first grows to
    // 100, so the second starts at 100 and gets 1900. With {3950, 1000} in a song of 4000, just 50
    // would be left, so it drops and the one before takes the rest.
    const std::vector<Case> cases{
        {"none gets one whole-song section", {}, 10000, {{0, 10000}}},
        {"the gap closes and the last stretches",
         {{0, 2000}, {5000, 3000}},
         10000,
         {{0, 2000}, {2000, 8000}}},
        {"a late first section moves to 0", {{3000, 2000}}, 10000, {{0, 10000}}},
        {"taken in time order", {{5000, 3000}, {0, 2000}}, 10000, {{2000, 8000}, {0, 2000}}},
        {"shortened song cuts the last", {{0, 3000}, {3000, 3000}}, 4000, {{0, 3000}, {3000, 1000}}},
        {"a start within 100 of the end drops", {{0, 3950}, {3950, 1000}}, 4000, {{0, 4000}}},
        {"sections past the end drop", {{0, 5000}, {5000, 1000}, {6000, 1000}}, 4000, {{0, 4000}}},
        {"too short ones grow to 100", {{0, 30}, {30, 1000}}, 2000, {{0, 100}, {100, 1900}}},
        {"a song under 100 keeps 100", {{0, 3000}}, 60, {{0, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CueList tidy = tidySections(sectionList(c.sections), c.length, "new");
        // Compared in list order: each section keeps its place in the list.
        EXPECT_EQ(extentsOf(tidy.toVector()), c.expected);
        // The second pass gets another id, and it must neither add a section nor rebuild the list,
        // even where the first pass had to add one.
        EXPECT_TRUE(tidySections(tidy, c.length, "other").sameAs(tidy)) << "tidying twice changes nothing";
    }
}

TEST(TidySections, GivesBackTheVerySameListWhenTidy) {
    const CueList cues{cueOf(EventKind::lyric, "l", 700, 300), section("a", 0, 2000),
                       cueOf(EventKind::note, "m", 9000), section("b", 2000, 8000)};
    EXPECT_TRUE(tidySections(cues, 10000, "new").sameAs(cues));
    // The sections end at 10000, so a song of 12000 needs the last one stretched and gives a
    // different list.
    EXPECT_FALSE(tidySections(cues, 12000, "new").sameAs(cues));
}

TEST(TidySections, KeepsOtherCuesInPlaceAndLeavesDroppedSectionsOut) {
    // Section b is listed first but starts 50 ms before the end at 4000, so it drops and a
    // stretches from 3950 to 4000. The other cues close up around the gap, which makes cues[2] the
    // new tidy[1].
    const CueList cues{cueOf(EventKind::lyric, "l", 700, 300), section("b", 3950, 1000),
                       cueOf(EventKind::note, "m", 100), section("a", 0, 3950),
                       cueOf(EventKind::chord, "c", 0, 500)};
    const CueList tidy = tidySections(cues, 4000, "new");
    EXPECT_EQ(idsOf(tidy), (std::vector<std::string>{"l", "m", "a", "c"}));
    EXPECT_TRUE(tidy[0].sameAs(cues[0]));
    EXPECT_TRUE(tidy[1].sameAs(cues[2]));
    EXPECT_EQ(tidy[2].durationMs(), 4000);
    EXPECT_EQ(tidy[2].name(), "Cue a");

    const CueList noSections{cueOf(EventKind::lyric, "l", 700, 300)};
    // With no section to stretch, one for the whole song is added at the end of the list under the
    // id passed in.
    const CueList added = tidySections(noSections, 5000, "new");
    EXPECT_EQ(idsOf(added), (std::vector<std::string>{"l", "new"}));
    EXPECT_EQ(added[1].data(), wholeSong(5000, "new").data());
}

TEST(SplitSection, CutsTheSectionAtTheTimeKeepingMargins) {
    struct Case {
        const char* what;
        Extents sections;
        Ms t;
        Extents expected; // in list order, the new part right after the one it was cut from
    };
    // The section holding t is cut; a t past the end picks the last, and one before the sections
    // or in a gap picks the first. The cut stays a tenth of the span, and at least 100, away from
    // both ends. For {2000, 3000} and t = 20000 the margin is 300, so the cut falls at 5000 - 300
    // = 4700 and leaves 2700 and 300.
    const std::vector<Case> cases{
        {"inside", {{0, 10000}}, 4000, {{0, 4000}, {4000, 6000}}},
        {"near the start keeps a tenth", {{0, 10000}}, 500, {{0, 1000}, {1000, 9000}}},
        {"near the end keeps a tenth", {{0, 10000}}, 9950, {{0, 9000}, {9000, 1000}}},
        {"the margin is at least 100", {{0, 1000}}, 20, {{0, 100}, {100, 900}}},
        {"200 ms is just long enough", {{0, 200}}, 150, {{0, 100}, {100, 100}}},
        {"past the end cuts the last",
         {{0, 2000}, {2000, 3000}},
         20000,
         {{0, 2000}, {2000, 2700}, {4700, 300}}},
        {"before the sections cuts the first",
         {{1000, 2000}, {3000, 2000}},
         0,
         {{1000, 200}, {1200, 1800}, {3000, 2000}}},
        {"in a gap cuts the first", {{0, 1000}, {5000, 1000}}, 3000, {{0, 900}, {900, 100}, {5000, 1000}}},
        {"the section holding it, not the first",
         {{0, 2000}, {2000, 3000}},
         3000,
         {{0, 2000}, {2000, 1000}, {3000, 2000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extentsOf(splitSection(sectionList(c.sections), c.t, "new").toVector()), c.expected);
    }
}

TEST(SplitSection, NamesTheNewPartAfterTheCountAndPlacesItAfterTheCutOne) {
    const CueList cues{section("a", 0, 5000), cueOf(EventKind::lyric, "l", 100, 200),
                       section("b", 5000, 5000)};
    // Two sections exist before the cut, so the new one is number 3. It goes right after "a",
    // ahead of the lyric, and the cut section keeps its id and name.
    const CueList split = splitSection(cues, 2000, "new");
    EXPECT_EQ(idsOf(split), (std::vector<std::string>{"a", "new", "l", "b"}));
    EXPECT_EQ(split[1].name(), "Section 3");
    EXPECT_EQ(split[0].name(), "Cue a");
    EXPECT_TRUE(split[2].sameAs(cues[1]));
}

TEST(SplitSection, RefusalGivesBackTheVerySameList) {
    // Two parts of at least 100 need a span of 200, so 150 is refused.
    const CueList tooShort = sectionList({{0, 150}});
    EXPECT_TRUE(splitSection(tooShort, 75, "new").sameAs(tooShort));
    // The time 2100 lies in the second section, whose 199 is one too short; the split is refused
    // instead of falling to the longer first section.
    const CueList justShort = sectionList({{0, 2000}, {2000, 199}});
    EXPECT_TRUE(splitSection(justShort, 2100, "new").sameAs(justShort));
    const CueList noSections{cueOf(EventKind::lyric, "l", 0, 500)};
    EXPECT_TRUE(splitSection(noSections, 100, "new").sameAs(noSections));
}

TEST(BoundaryMoved, MovesTheNeighbourOnTheEdgeThatMoved) {
    struct Case {
        const char* what;
        // Index into the sections sorted by time, not into the cue list.
        std::size_t resized;
        Ms time;
        Ms length;
        Extents expected;
    };
    const Extents start{{0, 2000}, {2000, 3000}, {5000, 5000}};
    // Comparing the new time and length with the old section shows which edge moved. For {2000,
    // 3000} becoming {2000, 4000} the start is the same, so the next section now starts at 6000
    // and still ends at 10000, with 4000 left. An outer edge has no neighbour, so nothing else
    // changes.
    const std::vector<Case> cases{
        {"end moved later moves the next start", 1, 2000, 4000, {{0, 2000}, {2000, 4000}, {6000, 4000}}},
        {"end moved earlier moves the next start", 1, 2000, 1000, {{0, 2000}, {2000, 1000}, {3000, 7000}}},
        {"start moved ends the previous there", 1, 1500, 3500, {{0, 1500}, {1500, 3500}, {5000, 5000}}},
        {"last end moved alone", 2, 5000, 4000, {{0, 2000}, {2000, 3000}, {5000, 4000}}},
        {"first start moved alone", 0, 500, 1500, {{500, 1500}, {2000, 3000}, {5000, 5000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Listed out of time order: neighbours are found by time, replacements land by id.
        const CueList cues{section("c", start[2].first, start[2].second),
                           section("a", start[0].first, start[0].second),
                           section("b", start[1].first, start[1].second)};
        const std::vector<Cue> sorted = sectionsOf(cues);
        // Takes the section as it was before the change, together with its new time and length.
        const CueList moved = boundaryMoved(cues, sorted[c.resized], c.time, c.length);
        EXPECT_EQ(idsOf(moved), (std::vector<std::string>{"c", "a", "b"}));
        EXPECT_EQ(extentsOf(sectionsOf(moved)), c.expected);
    }
}

TEST(SectionFloor, IsTheSpanUpTo1000) {
    // A section already shorter than 1000 has its own span as the floor.
    EXPECT_EQ(sectionFloor(section("a", 0, 500)), 500);
    EXPECT_EQ(sectionFloor(section("a", 0, 1000)), 1000);
    EXPECT_EQ(sectionFloor(section("a", 0, 4000)), 1000);
}

TEST(JumpPoints, MarkersByTimeThenIdInCodeUnitOrderOrSectionsByTime) {
    // U+FF61 sorts after U+1F600 in UTF-16 code units but before it in UTF-8 bytes.
    const CueList cues{cueOf(EventKind::note, "b", 1000),
                       cueOf(EventKind::note, "\uFF61", 500),
                       section("s2", 4000, 1000),
                       cueOf(EventKind::note, "a", 1000),
                       cueOf(EventKind::lyric, "l", 0, 100),
                       cueOf(EventKind::note, "\U0001F600", 500),
                       section("s1", 0, 4000)};
    // U+1F600 begins with the code unit 0xD83D in UTF-16, below 0xFF61, but with the byte 0xF0 in
    // UTF-8, above 0xEF. A plain byte comparison of the ids would therefore swap the two markers
    // at 500. The markers at 1000 are listed b, a and come out by id.
    EXPECT_EQ(idsOf(jumpPoints(cues, JumpTarget::markers)),
              (std::vector<std::string>{"\U0001F600", "\uFF61", "a", "b"}));
    EXPECT_EQ(idsOf(jumpPoints(cues, JumpTarget::sections)), (std::vector<std::string>{"s1", "s2"}));
}

TEST(JumpTarget, ReadsItsStoredNameAndDefaultsToSections) {
    struct Case {
        std::optional<std::string_view> text;
        JumpTarget expected;
    };
    // The name must match exactly, capitals included; other text, empty text and no text give
    // sections.
    const std::vector<Case> cases{{"markers", JumpTarget::markers},
                                  {"sections", JumpTarget::sections},
                                  {"Markers", JumpTarget::sections},
                                  {"", JumpTarget::sections},
                                  {std::nullopt, JumpTarget::sections}};
    for (const auto& c : cases) {
        EXPECT_EQ(readJumpTarget(c.text), c.expected) << c.text.value_or("(none)");
    }
    // Markers is the telling half, since sections would also come back for a name that is not
    // recognised.
    for (const JumpTarget target : {JumpTarget::markers, JumpTarget::sections}) {
        EXPECT_EQ(readJumpTarget(jumpTargetName(target)), target);
    }
    EXPECT_EQ(label(JumpTarget::markers), "Markers");
    EXPECT_EQ(label(JumpTarget::sections), "Sections");
}

} // namespace
} // namespace vensara
