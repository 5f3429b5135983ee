// The stage view as drawn: its leave actions, pixels that the formulas place, and screenshots at two screen
// sizes, during a count-in and in the middle of animations, written to the build tree for people to look at.
#include "live_overlay.h"

#include "design_theme.h"
#include "ds_button.h"
#include "ds_tooltip.h"
#include "live_song.h"
#include "widget_helpers.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vensara {
namespace {

using std::chrono::milliseconds;

struct Stage {
    AnimationTime now{};
    int closed = 0;
    JumpTarget jumpTarget = JumpTarget::sections;
    LiveOverlay overlay{[this] { return now; }};

    Stage(int width, int height) { overlay.resize(width, height); }

    void build(Ms position, CueList cues = liveSong(), std::optional<int> countIn = std::nullopt,
               Ms length = 96000) {
        LiveOverlayInputs inputs;
        inputs.cues = std::move(cues);
        inputs.positionMs = position;
        inputs.onClose = [this] { ++closed; };
        inputs.title = "Night Drive";
        inputs.lengthMs = length;
        inputs.countInNumber = countIn;
        inputs.jumpTarget = jumpTarget;
        overlay.rebuild(std::move(inputs));
    }

    QImage shot(const QString& name) {
        const QImage image = grabImage(overlay);
        EXPECT_TRUE(image.save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
        return image;
    }
};

TEST(LiveOverlay, LeaveButtonAndEscapeLeaveLiveMode) {
    Stage stage(1280, 720);
    stage.build(0);
    stage.overlay.show();
    DsIconButton* leave = stage.overlay.leaveButton();
    EXPECT_EQ(leave->geometry().topLeft(), QPoint(1280 - 18 - 36, 14));
    EXPECT_EQ(leave->width(), 36);
    ASSERT_NE(leave->toolTipControl(), nullptr);
    EXPECT_EQ(leave->toolTipControl()->text(), QStringLiteral("Leave live mode (Esc)"));

    QTest::mouseClick(leave, Qt::LeftButton);
    EXPECT_EQ(stage.closed, 1);
    QTest::keyClick(&stage.overlay, Qt::Key_Escape);
    EXPECT_EQ(stage.closed, 2);
    QTest::keyClick(&stage.overlay, Qt::Key_Space);
    EXPECT_EQ(stage.closed, 2);

    // The button follows the right edge.
    stage.overlay.resize(1920, 1080);
    EXPECT_EQ(leave->geometry().topLeft(), QPoint(1920 - 18 - 36, 14));
}

TEST(LiveOverlay, ProgressBarShowsThePlayedShare) {
    struct Case {
        Ms position;
        Ms length;
        bool bar;
        double filled; // share of the bar in amber
    };
    const Case cases[] = {{5000, 0, false, 0}, {48000, 96000, true, 0.5}, {120000, 96000, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Stage stage(1280, 720);
        stage.build(c.position, {}, std::nullopt, c.length);
        const QImage image = grabImage(stage.overlay);
        const double barLeft = 14;
        const double barWidth = 1280 - 28;
        const double middle = 720 - 14 - 10;
        for (const double share : {0.05, 0.45, 0.55, 0.95}) {
            SCOPED_TRACE(share);
            const QColor shown = pixelAt(image, QPointF(barLeft + share * barWidth, middle));
            const QRgb expected = !c.bar             ? 0xFF000000
                                  : share < c.filled ? live::kAmber
                                                     : live::kProgressTrack;
            EXPECT_TRUE(near(shown, expected, 2)) << qPrintable(shown.name());
        }
        // Nothing below the bar.
        EXPECT_TRUE(near(pixelAt(image, QPointF(640, 716)), 0xFF000000, 2));
    }
}

// How many pixels of the rectangle are close to the colour.
int pixelsNear(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += near(image.pixelColor(x, y), colour, 8) ? 1 : 0;
        }
    }
    return count;
}

TEST(LiveOverlay, EmptySongShowsItsHintAndTheCountInOverIt) {
    Stage stage(1280, 720);
    const QRect middle(340, 300, 600, 120);
    stage.build(0, {});
    const QImage plain = grabImage(stage.overlay);
    EXPECT_GT(pixelsNear(plain, middle, live::kEmptyText), 200);
    EXPECT_EQ(pixelsNear(plain, middle, live::kAmber), 0);

    stage.build(0, {}, 4);
    const QImage counting = grabImage(stage.overlay);
    EXPECT_GT(pixelsNear(counting, middle, live::kAmber), 1000);
}

TEST(LiveOverlay, CurrentCardAndPillStandInTheMiddle) {
    Stage stage(1920, 1080);
    stage.build(40500); // Chorus; the chord at 40000 sounds
    const QImage image = stage.shot(QStringLiteral("live_overlay_1920x1080_40500"));
    // The current card: 108 wide, centred, 9 from the top.
    EXPECT_TRUE(near(pixelAt(image, QPointF(960 - 54 + 6, 9 + 54)), live::kAmber));
    // The one before it dark and smaller, the one after it amber at 0.8 (both tested away from their text).
    EXPECT_TRUE(near(pixelAt(image, QPointF(852, 93)), qRgb(12, 13, 15), 4));
    EXPECT_TRUE(near(pixelAt(image, QPointF(1038, 63)), qRgb(196, 132, 29)));
    // The current pill is centred in the rail below the band and partly played (whitened at its left).
    const double railMiddle = 126 + 34;
    EXPECT_TRUE(near(pixelAt(image, QPointF(960 + 100, railMiddle)), live::kAmber));
    const QColor played = pixelAt(image, QPointF(895, railMiddle));
    EXPECT_GT(played.blue(), 100) << qPrintable(played.name());
}

TEST(LiveOverlay, AnimationsRunOnTheClockAndSettle) {
    Stage stage(1280, 720);
    stage.build(9000);
    EXPECT_FALSE(stage.overlay.animating());
    const double from = stage.overlay.shownFrame().chordRowLeft;
    stage.build(13000);
    const double to = stage.overlay.shownFrame().scene->chordRowLeft;
    EXPECT_TRUE(stage.overlay.animating());
    const QImage start = grabImage(stage.overlay);
    double shown = from;
    for (const int ms : {40, 120, 260}) {
        stage.now = milliseconds(ms);
        stage.shot(QStringLiteral("live_overlay_motion_%1ms").arg(ms));
        // The row slides on towards the next card, easing out.
        const double now = stage.overlay.shownFrame().chordRowLeft;
        EXPECT_LT(now, shown);
        EXPECT_GT(now, to);
        shown = now;
    }
    stage.now = milliseconds(460);
    EXPECT_FALSE(stage.overlay.animating());
    const QImage settled = stage.shot(QStringLiteral("live_overlay_motion_460ms"));
    EXPECT_NE(start, settled);
    stage.now = milliseconds(900);
    EXPECT_EQ(grabImage(stage.overlay), settled);
}

// How many pixels of the rectangle are light and grey, as white text at a lower opacity shows on black.
int lightGreyPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 140 && std::abs(c.red() - c.blue()) < 12 && std::abs(c.red() - c.green()) < 12;
        }
    }
    return count;
}

// Whether two pictures differ anywhere in the rectangle.
bool differIn(const QImage& a, const QImage& b, const QRectF& area) {
    const QRect r = area.toAlignedRect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return true;
            }
        }
    }
    return false;
}

// What the settled stage must show of the test song at a position, from the song's own timing (a chord every
// 2 s held 1.5 s; a lyric line every 4 s from 8 s on, held 3 s; six sections) and the sizes of the column.
void expectSongShown(Stage& stage, const QImage& image, Ms position) {
    const double w = stage.overlay.width();
    const double h = stage.overlay.height();
    const LiveSizes sizes = liveSizes(w, h, true, true);
    const bool chordSounds = position % 2000 < 1500;
    const bool beforeFirstLine = position < 8000;
    const bool lineSounds = !beforeFirstLine && (position - 8000) % 4000 < 3000;
    const Ms sectionStarts[] = {0, 8000, 32000, 48000, 72000, 80000, 96000};
    const Ms* next = std::upper_bound(std::begin(sectionStarts), std::end(sectionStarts), position);
    const double played = static_cast<double>(position - next[-1]) / static_cast<double>(next[0] - next[-1]);

    // The current chord card in the middle of the band: amber while its chord sounds, dark once it is over.
    const QColor card = pixelAt(image, QPointF(w / 2 - sizes.card / 2 + 6, live::kCardTop + sizes.card / 2));
    EXPECT_TRUE(near(card, chordSounds ? live::kAmber : live::kDarkCard, 10)) << qPrintable(card.name());

    // The current pill in the middle of the rail: amber, whitened from its left over the played part.
    const double railMiddle = sizes.chordBand + sizes.rail / 2;
    const double face = sizes.pillWidth - 2 * live::kPillMargin;
    const double sampleShare = (face - sizes.pill / 2) / face;
    const QColor pill = pixelAt(image, QPointF(w / 2 + face / 2 - sizes.pill / 2, railMiddle));
    const QRgb whitened = qRgb((0xF5 + 0xFF) / 2, (0xA5 + 0xFF) / 2, (0x24 + 0xFF) / 2);
    EXPECT_TRUE(near(pill, sampleShare < played ? whitened : live::kAmber, 10)) << qPrintable(pill.name());
    // Its number stands in a circle at its left: the same stage with markers as the jump target differs there
    // and nowhere else on the pill.
    Stage plain(static_cast<int>(w), static_cast<int>(h));
    plain.jumpTarget = JumpTarget::markers;
    plain.build(position);
    const QImage unnumbered = grabImage(plain.overlay);
    const double faceLeft = w / 2 - face / 2;
    const double circle = sizes.pill - 8;
    EXPECT_TRUE(differIn(image, unnumbered,
                         QRectF(faceLeft + 0.1 * sizes.pill, railMiddle - circle / 2, circle, circle)));
    EXPECT_FALSE(differIn(image, unnumbered, QRectF(w / 2, railMiddle - circle / 2, face / 2 - 2, circle)));

    // The current lyric line at 43 % of the lyric area: full amber while it sounds. Before the first line the
    // first one waits a line lower, white.
    const double focus = sizes.chordBand + sizes.rail + live::kLineFocus * sizes.lyricHeight;
    const QRect focusBox(static_cast<int>(w / 2 - 200), static_cast<int>(focus - 0.4 * sizes.font), 400,
                         static_cast<int>(0.8 * sizes.font));
    EXPECT_EQ(pixelsNear(image, focusBox, live::kAmber) > 100, lineSounds);
    if (beforeFirstLine) {
        EXPECT_GT(lightGreyPixels(image, focusBox.translated(0, static_cast<int>(sizes.lineBox))), 100);
    }

    // The title at the top left, the leave button at the top right and the progress of the song.
    EXPECT_GT(pixelsNear(image, QRect(24, 18, 90, 16), ds::kSmallText), 5);
    const QColor leave = pixelAt(image, QPointF(w - 18 - 36 + 4, 14 + 18));
    EXPECT_TRUE(near(leave, qRgb(51, 57, 62), 14)) << qPrintable(leave.name());
    const double filled = 14 + (w - 28) * static_cast<double>(position) / 96000;
    const double bar = h - 14 - 10;
    if (filled > 14 + 12) {
        EXPECT_TRUE(near(pixelAt(image, QPointF(filled - 12, bar)), live::kAmber, 2));
    }
    if (filled + 12 < w - 14 - 10) {
        EXPECT_TRUE(near(pixelAt(image, QPointF(filled + 12, bar)), live::kProgressTrack, 2));
    }
}

TEST(LiveOverlay, DrawsASongAtTwoScreenSizes) {
    const QSize sizes[] = {{1920, 1080}, {1280, 720}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        const QString prefix = QStringLiteral("live_overlay_%1x%2_").arg(size.width()).arg(size.height());
        for (const Ms position : {Ms(0), Ms(9000), Ms(19800), Ms(27000), Ms(58500), Ms(95000)}) {
            SCOPED_TRACE(position);
            Stage stage(size.width(), size.height());
            stage.build(position);
            expectSongShown(stage, stage.shot(prefix + QString::number(position)), position);
        }
        const LiveSizes with = liveSizes(size.width(), size.height(), true, true);
        const double lyricMiddle = (with.chordBand + with.rail + size.height()) / 2;
        Stage countIn(size.width(), size.height());
        countIn.build(0, liveSong(), 3);
        // The count-in number stands in amber over the middle of the lyric area.
        const QImage counting = countIn.shot(prefix + QStringLiteral("count_in"));
        EXPECT_GT(pixelsNear(counting,
                             QRect(size.width() / 2 - 40, static_cast<int>(lyricMiddle - with.card / 2), 80,
                                   static_cast<int>(with.card)),
                             live::kAmber),
                  400);
        // Verse 1 gives way to the chorus: the rail, the chords and the lyric line move together.
        Stage moving(size.width(), size.height());
        moving.build(31000);
        moving.build(33000);
        moving.now = milliseconds(100);
        moving.shot(prefix + QStringLiteral("next_section_100ms"));
        // Without text the lyric area takes the whole column and shows its hint in the middle; no band, no
        // rail.
        Stage empty(size.width(), size.height());
        empty.build(2000, {});
        const QImage hint = empty.shot(prefix + QStringLiteral("empty"));
        EXPECT_GT(pixelsNear(hint, QRect(size.width() / 2 - 200, size.height() / 2 - 40, 400, 80),
                             live::kEmptyText),
                  100);
        EXPECT_EQ(pixelsNear(hint, QRect(0, 50, size.width() - 80, 150), 0xFF000000),
                  (size.width() - 80) * 150);
    }
}

} // namespace
} // namespace vensara
