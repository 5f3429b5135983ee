// The stage view as drawn: its leave actions, pixels that the formulas place, and screenshots at two screen
// sizes, during a count-in and in the middle of animations, written to the build tree for people to look at.
#include "live_overlay.h"

#include "ds_button.h"
#include "ds_tooltip.h"
#include "live_song.h"
#include "widget_helpers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

using std::chrono::milliseconds;

struct Stage {
    AnimationTime now{};
    int closed = 0;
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
        inputs.jumpTarget = JumpTarget::sections;
        overlay.rebuild(std::move(inputs));
    }

    QImage shot(const QString& name) {
        const QImage image = grabImage(overlay);
        EXPECT_TRUE(image.save(QStringLiteral(VENSARA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
        return image;
    }
};

bool near(QColor shown, QRgb expected, int tolerance = 6) {
    const QColor want = QColor::fromRgba(expected);
    return std::abs(shown.red() - want.red()) <= tolerance &&
           std::abs(shown.green() - want.green()) <= tolerance &&
           std::abs(shown.blue() - want.blue()) <= tolerance;
}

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

TEST(LiveOverlay, DrawsASongAtTwoScreenSizes) {
    const QSize sizes[] = {{1920, 1080}, {1280, 720}};
    for (const QSize size : sizes) {
        const QString prefix = QStringLiteral("live_overlay_%1x%2_").arg(size.width()).arg(size.height());
        for (const Ms position : {Ms(0), Ms(9000), Ms(27000), Ms(58500), Ms(95000)}) {
            Stage stage(size.width(), size.height());
            stage.build(position);
            stage.shot(prefix + QString::number(position));
        }
        Stage countIn(size.width(), size.height());
        countIn.build(0, liveSong(), 3);
        countIn.shot(prefix + QStringLiteral("count_in"));
        // Verse 1 gives way to the chorus: the rail, the chords and the lyric line move together.
        Stage moving(size.width(), size.height());
        moving.build(31000);
        moving.build(33000);
        moving.now = milliseconds(100);
        moving.shot(prefix + QStringLiteral("next_section_100ms"));
        Stage empty(size.width(), size.height());
        empty.build(2000, {});
        empty.shot(prefix + QStringLiteral("empty"));
    }
}

} // namespace
} // namespace vensara
