/*
 * Checks the plain number functions behind the knob: value to needle angle, radius to face
 * proportions, drag or step to a new value, and value to percent text and ring sweep. The tests
 * share no state, and where a table is used the failing input is streamed into the message.
 */
#include "knob_geometry.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

TEST(KnobGeometry, NeedleAngleSpansTheRingAndClampsTheValue) {
    const struct {
        // The needle travels 270 degrees from -225, so 0.5 gives -225 + 135 = -90, while 1.4 is
        // held at 1 and gives 45.
        double value;
        double angle;
    } cases[] = {{0, -225}, {0.5, -90}, {1, 45}, {1.4, 45}, {-0.2, -225}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(knobNeedleAngle(c.value), c.angle) << c.value;
    }
}

TEST(KnobGeometry, NeedleStartsOutsideTheCentreAndEndsOnTheCapForEveryRadius) {
    for (const double radius : {10.0, 14.0, 17.0, 24.0, 40.0}) {
        const KnobFaceGeometry g = knobFaceGeometry(radius);
        EXPECT_GT(g.needleInner, 0) << radius;
        EXPECT_LT(g.needleInner, g.needleOuter) << radius;
        EXPECT_LT(g.needleOuter, g.capRadius) << radius;
        EXPECT_LT(g.capRadius, radius) << radius;
    }
    const KnobFaceGeometry large = knobFaceGeometry(40);
    EXPECT_DOUBLE_EQ(large.needleInner, 24);
    EXPECT_DOUBLE_EQ(large.needleOuter, 33);
    EXPECT_DOUBLE_EQ(large.capRadius, 35);
}

TEST(KnobGeometry, VerticalDragMovesTheValueBy120PixelsPerRange) {
    // Positive dy is downwards and lowers the value by dy / 120: 0.5 - 30 / 120 = 0.25. A dy of
    // -300 would give 3.0 and is held at 1.
    const struct {
        double value;
        double dy;
        double expected;
    } cases[] = {{0.5, 60, 0.0}, {0.5, -300, 1.0}, {0.0, -120, 1.0}, {0.5, -12, 0.6}, {0.5, 30, 0.25}};
    for (const auto& c : cases) {
        EXPECT_NEAR(knobDraggedValue(c.value, c.dy), c.expected, 1e-12) << c.value << " " << c.dy;
    }
}

TEST(KnobGeometry, AccessibilityStepsAreFivePercentWithinTheRange) {
    EXPECT_NEAR(knobSteppedValue(0.5, 1), 0.55, 1e-12);
    EXPECT_NEAR(knobSteppedValue(0.5, -1), 0.45, 1e-12);
    EXPECT_DOUBLE_EQ(knobSteppedValue(0.98, 1), 1.0);
    EXPECT_DOUBLE_EQ(knobSteppedValue(0.02, -1), 0.0);
}

TEST(KnobGeometry, TooltipShowsWholePercentRoundedHalfAwayFromZero) {
    EXPECT_EQ(knobTooltip(QStringLiteral("Click"), 0.333), QStringLiteral("Click: 33%"));
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, where rounding to even
    // would give 12.
    EXPECT_EQ(knobTooltip(QStringLiteral("Lane"), 0.125), QStringLiteral("Lane: 13%"));
    EXPECT_EQ(knobPercent(1.0), 100);
    EXPECT_EQ(knobPercent(0.005), 1);
}

TEST(KnobGeometry, RingValueSweepIsNotClamped) {
    EXPECT_DOUBLE_EQ(knobRingValueSweep(0.5), 135);
    // 1.2 * 270 = 324: unlike the needle angle, the sweep passes values above 1 through.
    EXPECT_DOUBLE_EQ(knobRingValueSweep(1.2), 324);
}

} // namespace
} // namespace vensara
