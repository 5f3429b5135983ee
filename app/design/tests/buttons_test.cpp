/*
 * Drives real button widgets with simulated pointer events and checks their state, their looks and
 * the pixels they draw. A button has two looks: the target, which changes at once with the state,
 * and the shown one, which follows it over 120 ms. Tests that read pixels or shown values after a
 * change therefore call settle first. Presses are counted by the fixture, so a test can tell a
 * completed tap from a mere press.
 */
#include "design_system.h"
#include "ds_paint.h"
#include "widget_helpers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

// The window owns the buttons made in it. It is declared after presses and so is destroyed first,
// while the counter that the callbacks use still exists.
struct ButtonTest : testing::Test {
    int presses = 0;
    QWidget window;

    DsButton* make(DsButtonOptions options, bool enabled = true) {
        // There is no separate enabled flag: a button without a callback is a disabled one.
        auto* button =
            new DsButton(QStringLiteral("PLAY"),
                         enabled ? std::function<void()>([this] { ++presses; }) : nullptr, options, &window);
        // The extra 20 pixels of width leave plain face beside the label.
        button->resize(button->sizeHint().width() + 20, button->sizeHint().height());
        window.resize(200, 80);
        // Away from the window's corner, so that the page lies on all sides of the button.
        button->move(20, 20);
        window.show();
        return button;
    }

    // Lets the 120 ms change finish (a loaded machine may take longer to run the animation's frames).
    static void settle(DsButton& button) {
        // The colour has to be compared as well as the offset: a hover changes only the colour,
        // and the offset alone would match at once. On a time-out the assertion leaves this helper
        // only, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&button] {
            return button.shownLook().faceOffset == button.targetLook().faceOffset &&
                   button.shownLook().face[0].colour == button.targetLook().face[0].colour;
        }));
    }
};

TEST_F(ButtonTest, HoverTintsPressSinksAndATapCalls) {
    DsButton* button = make({});
    // Near the top edge in the middle, on the face above the label.
    const QPointF face(button->width() / 2.0, 4);
    const QColor plain = pixelAt(grabImage(*button), face);
    hover(*button);
    settle(*button);
    EXPECT_TRUE(button->state().hovered);
    const QColor hovered = pixelAt(grabImage(*button), face);
    EXPECT_GT(hovered.lightness(), plain.lightness());

    // The pointer still hovers during the press, so the darker pixel below also shows that the
    // tint gives way to the held look.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(dsHeldDown(button->state()));
    settle(*button);
    EXPECT_DOUBLE_EQ(button->shownLook().faceOffset, 1);
    const QColor held = pixelAt(grabImage(*button), face);
    EXPECT_LT(held.lightness(), plain.lightness());
    // The press alone must not call; the callback runs on the release.
    EXPECT_EQ(presses, 0);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button->state().pressed);

    unhover(*button);
    settle(*button);
    const QColor back = pixelAt(grabImage(*button), face);
    // One step of difference is allowed for rounding in the drawing.
    EXPECT_NEAR(back.red(), plain.red(), 1);
    EXPECT_NEAR(back.blue(), plain.blue(), 1);
}

TEST(ButtonShadow, AButtonHiddenBeforeItsWindowShowsCastsNoShadow) {
    QWidget window;
    auto* slot = new QWidget(&window);
    auto* button = new DsButton(
        QStringLiteral("BACK"), [] {}, {}, slot);
    // Looked up anew at each call among the descendants of slot, the button's parent.
    const auto shadow = [slot] { return slot->findChild<DsShadow*>(); };
    ASSERT_NE(shadow(), nullptr);
    // Showing a window also shows its children unless they were hidden explicitly. The shadow is a
    // widget of its own, so it has to follow the button's hidden state to stay away here.
    button->hide();
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(shadow()->isVisible());
    button->show();
    // No events are processed in between: the shadow has to appear within the call of show.
    EXPECT_TRUE(shadow()->isVisible());
}

TEST_F(ButtonTest, ReleaseOutsideCancelsTheTap) {
    DsButton* button = make({});
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // The position counts from the button's own corner, so this one lies above and to the left of
    // it.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(button->state().pressed);
}

TEST_F(ButtonTest, ChangesAnimateRatherThanJump) {
    DsButton* button = make({});
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // The press has set the target, but the shown face has not moved yet: it moves over the next 120 ms.
    EXPECT_DOUBLE_EQ(button->targetLook().faceOffset, 1);
    EXPECT_DOUBLE_EQ(button->shownLook().faceOffset, 0);
    EXPECT_DOUBLE_EQ(button->shownLook().shadowOpacity, 0.46);
    settle(*button);
    EXPECT_DOUBLE_EQ(button->shownLook().shadowOpacity, 0);
}

TEST_F(ButtonTest, LatchedNormalButtonIsDarkAndSunkWhetherPressedOrNot) {
    DsButton* latched = make({.latched = true});
    // The button may animate into its latched look, so the test waits before taking the picture.
    settle(*latched);
    const QImage image = grabImage(*latched);
    EXPECT_DOUBLE_EQ(latched->shownLook().faceOffset, 1);
    EXPECT_EQ(latched->shownLook().face[0].colour, QColor(0xFF25292E));
    // The face starts one row lower: the top row shows the page behind the button.
    EXPECT_EQ(pixelAt(image, QPointF(latched->width() / 2.0, 0)), QColor(0xFF101216));
    // The next row down is the border, in the normal kind's border colour.
    EXPECT_EQ(pixelAt(image, QPointF(latched->width() / 2.0, 1)), QColor(0xFF0A0C0E));
    QTest::mousePress(latched, Qt::LeftButton, {}, latched->rect().center());
    // A press on a latched button adds no further offset: it stays at 1.
    EXPECT_DOUBLE_EQ(latched->targetLook().faceOffset, 1);
    QTest::mouseRelease(latched, Qt::LeftButton, {}, latched->rect().center());
    // A latched button still calls back when tapped.
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonTest, DisabledButtonIgnoresPointerAndIsFaint) {
    DsButton* button = make({.kind = DsButtonKind::accent}, false);
    hover(*button);
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // Longer than the 120 ms change, so that a hover or press wrongly taken up would have shown by
    // now.
    QTest::qWait(150);
    EXPECT_FALSE(dsHoverTint(button->state()));
    EXPECT_DOUBLE_EQ(button->shownLook().faceOffset, 0);
    EXPECT_DOUBLE_EQ(button->shownLook().opacity, 0.45);
    EXPECT_EQ(button->shownLook().text, QColor(0xFF676F79));
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(presses, 0);
    // The amber face is drawn at 45 % over the page.
    const QColor face = pixelAt(grabImage(*button), QPointF(button->width() / 2.0, 3));
    // The red channel is 0.45 * 255 + 0.55 * 16, about 124; the tolerance of 6 leaves room for the
    // gradient at this height.
    EXPECT_NEAR(face.red(), 0.45 * 0xFF + 0.55 * 0x10, 6);
}

TEST_F(ButtonTest, EnablingLaterGivesTheHandCursorAndTaps) {
    DsButton* button = make({}, false);
    // Giving a callback is what enables the button, and its cursor changes within the same call.
    button->setOnPressed([this] { presses += 10; });
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(presses, 10);
}

TEST_F(ButtonTest, TooltipAppearsAfterItsDelayAndGoesOnLeave) {
    DsButton* button = make({.tooltip = QStringLiteral("Start playing")});
    ASSERT_NE(button->toolTipControl(), nullptr);
    // The options name no delay, so this is the default.
    EXPECT_EQ(button->toolTipControl()->delayMs(), 400);
    hover(*button);
    // The two waits check both sides of the 400 ms delay: nothing after 250 ms, the tooltip after
    // 500.
    QTest::qWait(250);
    EXPECT_FALSE(button->toolTipControl()->isShowing());
    QTest::qWait(250);
    ASSERT_TRUE(button->toolTipControl()->isShowing());
    EXPECT_EQ(button->toolTipControl()->text(), QStringLiteral("Start playing"));
    unhover(*button);
    // Checked without a wait, as the tooltip goes as soon as the pointer leaves.
    EXPECT_FALSE(button->toolTipControl()->isShowing());
}

TEST_F(ButtonTest, IconButtonIsASquareWithHalfRadiusWhenRound) {
    DsIconButton round(dsCloseIcon(), [] {}, {.size = 26, .round = true, .iconSize = 15, .tooltip = "Close"});
    // Round means a radius of half the size: 26 / 2 = 13.
    EXPECT_EQ(round.options().radius, 13);
    EXPECT_EQ(round.options().minHeight, 26);
    EXPECT_EQ(round.width(), 26);
    DsIconButton square(dsCloseIcon(), [] {}, {.size = 30});
    EXPECT_EQ(square.options().radius, 3);
    // Without padding the size alone decides the width and height.
    EXPECT_TRUE(square.options().padding.isNull());
}

} // namespace
} // namespace vensara
