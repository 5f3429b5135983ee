/*
 * Works out a knob's angles, face distances, drag and step results and texts from its arguments
 * alone, without any state.
 */
#include "knob_geometry.h"

#include <algorithm>
#include <cmath>

namespace vensara {

namespace {
constexpr double kFullInsetRadius = 24;
constexpr double kDragPixelsPerRange = 120;
constexpr double kStep = 0.05;
} // namespace

double knobNeedleAngle(double value) {
    // A value of 0.5 gives -225 + 135 = -90, straight up.
    return -225 + 270 * std::clamp(value, 0.0, 1.0);
}

KnobFaceGeometry knobFaceGeometry(double radius) {
    // Radius 12 gives scale 0.5: the needle runs from 4 to 8.5 and the cap has radius 9.5.
    const double scale = std::clamp(radius / kFullInsetRadius, 0.0, 1.0);
    return {radius - 16 * scale, radius - 7 * scale, radius - 5 * scale};
}

double knobRingValueSweep(double value) {
    return kKnobRingSweep * value;
}

double knobDraggedValue(double value, double dy) {
    // Upward movement is negative: dy of -30 takes 0.5 to 0.75.
    return std::clamp(value - dy / kDragPixelsPerRange, 0.0, 1.0);
}

double knobSteppedValue(double value, int direction) {
    return std::clamp(value + kStep * direction, 0.0, 1.0);
}

int knobPercent(double value) {
    const double percent = value * 100;
    // A cast to int is undefined for NaN, infinities and numbers out of its range, hence this test
    // and the clamp below.
    if (!std::isfinite(percent)) {
        return 0;
    }
    return static_cast<int>(std::round(std::clamp(percent, -1e9, 1e9)));
}

QString knobTooltip(const QString& label, double value) {
    return label + QStringLiteral(": ") + QString::number(knobPercent(value)) + QStringLiteral("%");
}

} // namespace vensara
