/*
 * Checks the figures the stage view is drawn from, with no widget or clock involved: a list of
 * cues, a position and a column size go in, and sizes, opacities, scales, colours and offsets come
 * out. The scene tests build their input through inputsAt, change a field where needed and pass it
 * to liveScene; liveSizes and sectionPartAt are also tested directly. Expected values are written
 * out as numbers or short formulas, so a changed constant in the layout shows up here as a failed
 * row. The rows share no state, since each builds its scene afresh.
 */
#include "live_overlay_scene.h"

#include "live_song.h"

#include <gtest/gtest.h>

#include <vector>

namespace vensara {
namespace {

// The length defaults to a minute so that a scene has a progress value unless a test passes 0. The
// jump target keeps its default, under which the section tests expect numbered pills.
LiveOverlayInputs inputsAt(CueList cues, Ms position, Ms length = 60000) {
    LiveOverlayInputs inputs;
    inputs.cues = std::move(cues);
    inputs.positionMs = position;
    inputs.lengthMs = length;
    inputs.title = "Song";
    return inputs;
}

// Chords every 4 s from 0, each lasting 500 ms (so each sounds 1.8 s).
CueList chordsEvery4s(int count, const char* name = "Am7") {
    CueList cues;
    for (int i = 0; i < count; ++i) {
        // pushBack hands back the extended list, so its result must be assigned. With i = 2 the
        // chord starts at 9000, the one the card test treats as current at 9500 and 11000.
        cues = cues.pushBack(liveCue(EventKind::chord, name, 1000 + i * 4000, 500));
    }
    return cues;
}

TEST(LiveSizes, FollowTheColumnSize) {
    struct Case {
        double width;
        double height;
        double card;
        double pill;
        double rail;
        double pillWidth;
        double font;
    };
    // Rows sit on both sides of each bound. At 600 x 300 a quarter of the height is 75, which less
    // 18 leaves a card of 57; at 1000 x 120 the same sum gives 12 and the card stays at 44. The
    // rail is a tenth of the height up to 68, and the pill is 10 less than the rail, held between
    // 26 and 50.
    const Case cases[] = {
        {1000, 400, 78, 30, 40, 190, 30},
        {1000, 1080, 78, 50, 68, 190, 30},
        // 0.068 W = 68 lies below the lower bound 78; below that the band's height bounds the card.
        {1000, 384, 78, 28.4, 38.4, 190, 30},
        {1000, 344, 68, 26, 34.4, 190, 30},
        {1000, 248, 44, 26, 24.8, 190, 30},
        {1000, 120, 44, 26, 12, 190, 30},
        {1920, 1080, 108, 50, 68, 280, 48},
        {600, 300, 57, 26, 30, 180, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Both flags are on, so the chord band and the rail take their share of the height.
        const LiveSizes sizes = liveSizes(c.width, c.height, true, true);
        EXPECT_DOUBLE_EQ(sizes.card, c.card);
        // In a tall column the card sets the band (78 + 18 = 96 at 1000 x 1080); in a low one the
        // quarter of the height does (30 at 1000 x 120), even though the card there is taller than
        // the band.
        EXPECT_DOUBLE_EQ(sizes.chordBand, std::min(0.25 * c.height, c.card + 18));
        EXPECT_DOUBLE_EQ(sizes.pill, c.pill);
        EXPECT_DOUBLE_EQ(sizes.rail, c.rail);
        EXPECT_DOUBLE_EQ(sizes.pillWidth, c.pillWidth);
        EXPECT_DOUBLE_EQ(sizes.font, c.font);
        EXPECT_DOUBLE_EQ(sizes.lineBox, 2.51 * c.font);
        EXPECT_DOUBLE_EQ(sizes.countIn, 1.89 * c.card);
        // The floor of 120 wins in the lowest column: 120 - 30 - 12 leaves 78, so band, rail and
        // lyrics together are then higher than the column.
        EXPECT_DOUBLE_EQ(sizes.lyricHeight, std::max(c.height - sizes.chordBand - sizes.rail, 120.0));
        // At 1000 x 400 the lyric area is 264 and 0.22 of it is about 58, so the fade is held at
        // 70.
        EXPECT_DOUBLE_EQ(sizes.fade, std::max(0.22 * sizes.lyricHeight, 70.0));
    }
}

TEST(LiveScene, SongWithoutTextShowsOnlyTheEmptyLyrics) {
    const LiveScene scene = liveScene(inputsAt({}, 1000), 1920, 1080);
    EXPECT_TRUE(scene.empty());
    EXPECT_TRUE(scene.chords.empty());
    EXPECT_TRUE(scene.sections.empty());
    // Without chords and sections neither strip keeps any height, which leaves the full 1080 to
    // the lyrics.
    EXPECT_EQ(scene.sizes.chordBand, 0);
    EXPECT_EQ(scene.sizes.rail, 0);
    EXPECT_EQ(scene.sizes.lyricHeight, 1080);
    EXPECT_EQ(scene.title, QStringLiteral("Song"));
    // Progress depends on the position and length alone, so a song without cues still has it.
    ASSERT_TRUE(scene.progress);
    EXPECT_FALSE(scene.countIn);
    EXPECT_EQ(live::kEmptyTitle, QStringLiteral("No lyrics yet."));
    EXPECT_EQ(live::kEmptyHint, QStringLiteral("Add lines to the Lyrics lane, or import an SRT file."));
}

TEST(LiveScene, ProgressIsThePlayedShareOfTheLength) {
    struct Case {
        Ms position;
        Ms length;
        std::optional<double> progress;
    };
    // A length of 0 gives no value at all, which differs from 0.0 at the start of a song.
    // Positions outside the song are clamped: 90000 of 60000 gives 1, and -500 gives 0.
    const Case cases[] = {
        {0, 0, std::nullopt}, {5000, 0, std::nullopt}, {0, 60000, 0.0},    {15000, 60000, 0.25},
        {60000, 60000, 1.0},  {90000, 60000, 1.0},     {-500, 60000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " of " << c.length);
        EXPECT_EQ(liveScene(inputsAt({}, c.position, c.length), 800, 600).progress, c.progress);
    }
}

TEST(LiveScene, CountInNumberShowsAsItsDecimalText) {
    LiveOverlayInputs inputs = inputsAt({}, 0);
    inputs.countInNumber = 3;
    EXPECT_EQ(liveScene(inputs, 800, 600).countIn, QStringLiteral("3"));
}

TEST(LiveScene, ChordCardsLookByTheirOffsetFromTheCurrentOne) {
    struct Look {
        bool lit;
        double opacity;
        double scale;
    };
    struct Case {
        const char* what;
        Ms position;
        int index;
        std::vector<Look> looks; // for the eight cards
    };
    // Past cards look alike however far back they lie, unlike upcoming ones.
    const Look pastCard{false, 0.44, 0.75};
    // An upcoming card loses 0.2 opacity and 0.05 scale per place, down to 0.2 and 0.75. Before
    // the first chord the index is -1, so the first card has offset 1 and not 0. Chord 2 starts at
    // 9000 and sounds until 10800: 9500 falls inside, while 11000 is past it but before the next
    // chord at 13000, so the card goes dark yet stays current.
    const Case cases[] = {
        {"before the first chord every card is upcoming",
         0,
         -1,
         {{true, 0.8, 0.95},
          {true, 0.6, 0.9},
          {true, 0.4, 0.85},
          {true, 0.2, 0.8},
          {true, 0.2, 0.75},
          {true, 0.2, 0.75},
          {true, 0.2, 0.75},
          {true, 0.2, 0.75}}},
        {"the current chord sounding",
         9500,
         2,
         {pastCard,
          pastCard,
          {true, 1, 1.02},
          {true, 0.8, 0.95},
          {true, 0.6, 0.9},
          {true, 0.4, 0.85},
          {true, 0.2, 0.8},
          {true, 0.2, 0.75}}},
        {"the current chord no longer sounding",
         11000,
         2,
         {pastCard,
          pastCard,
          {false, 1, 1},
          {true, 0.8, 0.95},
          {true, 0.6, 0.9},
          {true, 0.4, 0.85},
          {true, 0.2, 0.8},
          {true, 0.2, 0.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This size gives a card of 78, the width that the row formula below relies on.
        const LiveScene scene = liveScene(inputsAt(chordsEvery4s(8), c.position), 1000, 1080);
        EXPECT_EQ(scene.chordIndex, c.index);
        // Stops here on a wrong count, because the loop indexes the cards by the expected looks.
        ASSERT_EQ(scene.chords.size(), c.looks.size());
        for (std::size_t i = 0; i < c.looks.size(); ++i) {
            SCOPED_TRACE(i);
            const LiveChordCard& card = scene.chords[i];
            EXPECT_EQ(card.offset, static_cast<int>(i) - c.index);
            EXPECT_EQ(card.lit, c.looks[i].lit);
            EXPECT_EQ(card.fill, c.looks[i].lit ? live::kAmber : live::kDarkCard);
            EXPECT_EQ(card.text, c.looks[i].lit ? live::kLitCardText : live::kDarkCardText);
            EXPECT_DOUBLE_EQ(card.opacity, c.looks[i].opacity);
            EXPECT_DOUBLE_EQ(card.scale, c.looks[i].scale);
        }
        // The current card is centred; before the first chord the first stands one place right of the centre.
        EXPECT_DOUBLE_EQ(scene.chordRowLeft, 500 - 39 - c.index * (14 + 78));
    }
}

TEST(LiveScene, ChordTextSplitsIntoRootAndSuffix) {
    struct Case {
        const char* text;
        QString root;
        QString suffix;
    };
    // The root is the first character as a reader sees it, not the first byte or code unit, and an
    // empty name shows a dash so that its card is not blank. In the accented row the hex escape
    // ends before the "s", which is no hex digit.
    const Case cases[] = {
        {"Am7", QStringLiteral("A"), QStringLiteral("m7")},
        {"C", QStringLiteral("C"), QString()},
        {"", QStringLiteral("\u2014"), QString()},
        // A root with a combining accent stays whole.
        {"E\xCC\x81sus", QStringLiteral("E\u0301"), QStringLiteral("sus")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LiveScene scene = liveScene(inputsAt(chordsEvery4s(1, c.text), 1000), 1000, 800);
        ASSERT_EQ(scene.chords.size(), 1u);
        EXPECT_EQ(scene.chords[0].root, c.root);
        EXPECT_EQ(scene.chords[0].suffix, c.suffix);
    }
}

TEST(SectionPartAt, IsThePlayedShareOfTheSectionInForce) {
    // B has no duration and is followed by a gap before C, which tests a section in force without
    // a span to divide by.
    const std::vector<Cue> sections{liveCue(EventKind::section, "A", 1000, 4000),
                                    liveCue(EventKind::section, "B", 5000, 0),
                                    liveCue(EventKind::section, "C", 8000, 2000)};
    struct Case {
        Ms time;
        double part;
    };
    // 2000 is 1000 into A's 4000, so 0.25, and 4999 stays just short of 1. B gives 0 at 6000, a
    // time before the first section gives 0, and a time past the end of C is held at 1.
    const Case cases[] = {{0, 0},    {1000, 0},   {2000, 0.25}, {4999, 0.99975},
                          {6000, 0}, {9000, 0.5}, {20000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_DOUBLE_EQ(sectionPartAt(sections, c.time), c.part);
    }
    EXPECT_EQ(sectionPartAt({}, 1000), 0);
}

TEST(LiveScene, SectionPillsLookByTheirOffsetFromTheCurrentOne) {
    CueList cues;
    for (int i = 0; i < 5; ++i) {
        cues = cues.pushBack(liveCue(EventKind::section, "part " + std::to_string(i), i * 10000, 10000));
    }
    // 22500 lies 2500 into the third section's 10000, hence the played part of 0.25 below.
    const LiveScene scene = liveScene(inputsAt(cues, 22500), 1920, 1080);
    ASSERT_EQ(scene.sections.size(), 5u);
    EXPECT_EQ(scene.sectionIndex, 2);
    EXPECT_TRUE(scene.numbered);
    struct Look {
        QRgb fill;
        QRgb label;
        double opacity;
        double scale;
        double played;
    };
    // The pill just before the current one differs from earlier ones in its label colour alone.
    // Upcoming pills lose 0.2 opacity per place but keep full scale.
    const Look looks[] = {
        {live::kPastPill, live::kPillTextPast, 0.7, 1, 0},
        {live::kPastPill, live::kPillTextJustPast, 0.7, 1, 0},
        {live::kAmber, live::kLitPillText, 1, 1.02, 0.25},
        {live::kAmber, live::kLitPillText, 0.8, 1, 0},
        {live::kAmber, live::kLitPillText, 0.6, 1, 0},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const LiveSectionPill& pill = scene.sections[i];
        // The cue names are in lower case; the labels are expected in capitals.
        EXPECT_EQ(pill.label, QStringLiteral("PART %1").arg(i));
        EXPECT_EQ(pill.number, static_cast<int>(i) + 1);
        EXPECT_EQ(pill.fill, looks[i].fill);
        EXPECT_EQ(pill.labelColour, looks[i].label);
        EXPECT_EQ(pill.circle, i == 2 ? live::kCurrentNumberCircle : live::kNumberCircle);
        EXPECT_DOUBLE_EQ(pill.opacity, looks[i].opacity);
        EXPECT_DOUBLE_EQ(pill.scale, looks[i].scale);
        EXPECT_DOUBLE_EQ(pill.played, looks[i].played);
    }
    // Only the connectors touching the current pill are bright.
    EXPECT_EQ(scene.connectors, (std::vector<QRgb>{live::kConnectorDim, live::kConnectorBright,
                                                   live::kConnectorBright, live::kConnectorDim}));
}

TEST(LiveScene, SectionsAreNumberedOnlyWhenTheyAreTheJumpTarget) {
    // The cues are added out of time order on purpose: pills and their numbers must follow the
    // start times, giving A, B, C.
    const CueList cues{liveCue(EventKind::section, "B", 5000, 5000),
                       liveCue(EventKind::section, "A", 0, 5000),
                       liveCue(EventKind::section, "C", 10000, 5000)};
    LiveOverlayInputs inputs = inputsAt(cues, 0);
    const LiveScene numbered = liveScene(inputs, 1000, 800);
    ASSERT_EQ(numbered.sections.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(numbered.sections[static_cast<std::size_t>(i)].number, i + 1);
        EXPECT_EQ(numbered.sections[static_cast<std::size_t>(i)].label, QString(QChar(u'A' + i)));
    }
    // Nothing else in the inputs changes, so the missing numbers come from the jump target.
    inputs.jumpTarget = JumpTarget::markers;
    const LiveScene plain = liveScene(inputs, 1000, 800);
    EXPECT_FALSE(plain.numbered);
    for (const LiveSectionPill& pill : plain.sections) {
        EXPECT_FALSE(pill.number);
    }
}

TEST(LiveScene, SectionWithoutSpanShowsNoPlayedPart) {
    // With no duration there is no end to measure against, so the section is current but its
    // played part stays 0.
    const CueList cues{liveCue(EventKind::section, "Whole", 0, 0)};
    const LiveScene scene = liveScene(inputsAt(cues, 3000), 1000, 800);
    ASSERT_EQ(scene.sections.size(), 1u);
    EXPECT_TRUE(scene.sections[0].current);
    EXPECT_EQ(scene.sections[0].played, 0);
}

TEST(LiveScene, LyricLinesFadeWithTheirDistanceFromTheCurrentOne) {
    CueList cues;
    for (int i = 0; i < 10; ++i) {
        cues = cues.pushBack(liveCue(EventKind::lyric, "line " + std::to_string(i), 1000 + i * 4000, 3000));
    }
    const LiveScene scene = liveScene(inputsAt(cues, 9500), 1000, 800);
    ASSERT_EQ(scene.lines.size(), 10u);
    EXPECT_EQ(scene.lyricIndex, 2);
    EXPECT_TRUE(scene.lyricSounding);
    // Sung lines share 0.42 at any distance, while upcoming ones fall in uneven steps from 0.7 to
    // a floor of 0.25, reached five lines ahead.
    const double opacities[] = {0.42, 0.42, 1, 0.7, 0.5, 0.38, 0.3, 0.25, 0.25, 0.25};
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const LiveLyricLine& line = scene.lines[i];
        EXPECT_DOUBLE_EQ(line.opacity, opacities[i]);
        EXPECT_DOUBLE_EQ(line.scale, i == 2 ? 1 : 0.79);
        EXPECT_EQ(line.emphasised, i == 2);
        // Sung lines keep the amber of the current one and differ from it by opacity and scale.
        EXPECT_EQ(line.colour, i <= 2 ? live::kAmber : live::kUpcomingLine);
        EXPECT_EQ(line.text, QStringLiteral("line %1").arg(i));
    }
}

TEST(LiveScene, CurrentLyricThatStopsSoundingKeepsItsPlace) {
    const CueList cues{liveCue(EventKind::lyric, "first", 1000, 500),
                       liveCue(EventKind::lyric, "second", 8000, 500)};
    struct Case {
        Ms position;
        int index;
        bool sounding;
        double opacity; // of the first line
        double scale;
    };
    // 1500 is exactly where the first cue's duration ends and still counts as sounding; at 8000
    // the second line is current from its very first millisecond.
    const Case cases[] = {
        {0, -1, false, 0.7, 0.79},    // before the first line it stands one box below the focus
        {1500, 0, true, 1, 1},        // sounding
        {3000, 0, false, 0.42, 0.79}, // no longer sounding, still current
        {8000, 1, true, 0.42, 0.79},  // the next line takes over
    };
    // Both flags are off because these cues hold lyrics alone; the height must match the one
    // liveScene works out for itself.
    const double height = liveSizes(1000, 800, false, false).lyricHeight;
    // 30 is the font size at a width of 1000, which makes a line box of 75.3.
    const double box = 2.51 * 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const LiveScene scene = liveScene(inputsAt(cues, c.position), 1000, 800);
        EXPECT_EQ(scene.lyricIndex, c.index);
        EXPECT_EQ(scene.lyricSounding, c.sounding);
        EXPECT_DOUBLE_EQ(scene.lines[0].opacity, c.opacity);
        EXPECT_DOUBLE_EQ(scene.lines[0].scale, c.scale);
        EXPECT_TRUE(scene.lines[0].sungOrCurrent == (c.index >= 0));
        // The current line's middle sits at 43 % of the lyric area. With a height of 800 the top
        // is 344 - 37.65 = 306.35 for index 0, one box higher for index 1 and one box lower for
        // index -1.
        EXPECT_DOUBLE_EQ(scene.lyricTop, 0.43 * height - box / 2 - c.index * box);
    }
}

} // namespace
} // namespace vensara
