/*
 * Exercises the knob widget through simulated mouse input, its accessibility interface and grabbed
 * pixels. The fixture plays the owner: it records each reported value and each end of a change,
 * and can hand the value back to the knob as a real owner would. That choice matters, because the
 * knob reports new values without adopting them itself.
 */
#include "volume_knob.h"

#include "ds_tooltip.h"
#include "widget_helpers.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace vensara {
namespace {

struct KnobTest : testing::Test {
    std::vector<double> changes;
    int ends = 0;
    std::vector<std::string> order;
    std::unique_ptr<VolumeKnob> knob;

    // Builds a knob in place of an earlier one. With ownerFollows the callback writes the value
    // back; this cannot recurse, since setValue does not report changes.
    void make(double value, bool ownerFollows = false) {
        knob = std::make_unique<VolumeKnob>(
            value,
            [this, ownerFollows](double v) {
                changes.push_back(v);
                order.push_back("changed");
                if (ownerFollows) {
                    knob->setValue(v);
                }
            },
            [this] {
                ++ends;
                order.push_back("end");
            },
            QStringLiteral("Click"), 34);
        knob->show();
    }

    // Presses at the centre of the 34 pixel knob, moves through the given absolute y positions and
    // releases at the last one, so the list must not be empty.
    void drag(std::initializer_list<int> ys) {
        const QPoint start(17, 17);
        QTest::mousePress(knob.get(), Qt::LeftButton, {}, start);
        for (const int y : ys) {
            QTest::mouseMove(knob.get(), QPoint(17, y));
        }
        QTest::mouseRelease(knob.get(), Qt::LeftButton, {}, QPoint(17, *(std::end(ys) - 1)));
    }
};

TEST_F(KnobTest, DragDownByHalfTheRangeFromTheMiddleGivesZero) {
    make(0.5);
    // 60 pixels down is 60 / 120 = 0.5 of the range, which takes 0.5 to 0.
    drag({17 + 60});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_DOUBLE_EQ(changes[0], 0.0);
    EXPECT_EQ(ends, 1);
}

TEST_F(KnobTest, DragUpFarClampsAtOne) {
    make(0.5);
    drag({17 - 300});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_DOUBLE_EQ(changes[0], 1.0);
}

TEST_F(KnobTest, DragAccumulatesOnlyWhenTheOwnerGivesTheValueBack) {
    make(0.5);
    // Each move goes 12 pixels up, worth 0.1. The knob stays at 0.5 here, so both moves report
    // 0.6; with the value given back, the second starts from 0.6 and reports 0.7.
    drag({17 - 12, 17 - 24});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[1], 0.6, 1e-12);
    changes.clear();
    make(0.5, true);
    drag({17 - 12, 17 - 24});
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[1], 0.7, 1e-12);
    EXPECT_DOUBLE_EQ(knob->value(), changes[1]);
}

TEST_F(KnobTest, PressWithoutMovingChangesNothing) {
    make(0.3);
    QTest::mouseClick(knob.get(), Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_TRUE(changes.empty());
    // The end belongs to a drag, and a press that never moved did not become one.
    EXPECT_EQ(ends, 0);
}

TEST_F(KnobTest, DoubleTapReportsFullVolumeThenTheEnd) {
    make(0.2);
    QTest::mouseDClick(knob.get(), Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(changes, std::vector<double>{1.0});
    // The release that follows a double click must not add a second end.
    EXPECT_EQ(order, (std::vector<std::string>{"changed", "end"}));
}

TEST_F(KnobTest, AccessibilityStepsChangeWithoutEndingAndTextsShowThePercent) {
    make(0.333);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(knob.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Click"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("33%"));
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::increaseAction()),
              QStringLiteral("Volume up"));
    EXPECT_EQ(actions->localizedActionDescription(QAccessibleActionInterface::decreaseAction()),
              QStringLiteral("Volume down"));
    EXPECT_EQ(knob->findChild<DsToolTip*>()->text(), QStringLiteral("Click: 33%"));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    // The owner does not give the value back, so this step also starts from 0.333 and reports
    // 0.283, not 0.333.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[0], 0.383, 1e-12);
    EXPECT_NEAR(changes[1], 0.283, 1e-12);
    EXPECT_EQ(ends, 0);
    knob->setValue(0.125);
    EXPECT_EQ(knob->findChild<DsToolTip*>()->text(), QStringLiteral("Click: 13%"));
    EXPECT_EQ(knob->cursor().shape(), Qt::SizeVerCursor);
}

TEST_F(KnobTest, RingShowsTheValueArcInAmber) {
    make(0.0);
    const QImage empty = grabImage(*knob);
    knob->setValue(1.0);
    const QImage full = grabImage(*knob);
    // The top of the ring: track colour at 0, amber at 1.
    const QColor top0 = pixelAt(empty, {17, 1});
    const QColor top1 = pixelAt(full, {17, 1});
    EXPECT_LT(top0.red(), 0x40);
    EXPECT_GT(top1.red(), 0xC0);
    // Red well above blue tells amber from a white or grey that would also pass the red check.
    EXPECT_GT(top1.red(), top1.blue() + 0x80);
}

} // namespace
} // namespace vensara
