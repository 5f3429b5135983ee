// The knob's angles, needle and drag rule: plain functions, tested without a screen.
#pragma once

#include <QString>

namespace vensara {

// The needle's direction for a value (clamped to 0 to 1), in degrees from the positive x axis towards the
// positive y axis (downwards on screen): 0 points to the lower left, 0.5 straight up, 1 to the lower right.
double knobNeedleAngle(double value);

// Where the needle runs, as distances from the centre, and the radius of the face's cap. On faces of radius
// 24 and more the needle runs from r - 16 to r - 7 and the cap has radius r - 5; smaller faces scale these
// insets with the radius, so that the needle starts outside the centre and ends on the cap.
struct KnobFaceGeometry {
    double needleInner = 0;
    double needleOuter = 0;
    double capRadius = 0;
};
KnobFaceGeometry knobFaceGeometry(double radius);

// The ring: a track from 135 degrees sweeping 270, and the value's arc sweeping 270 times the value
// (unclamped).
inline constexpr double kKnobRingStart = 135;
inline constexpr double kKnobRingSweep = 270;
double knobRingValueSweep(double value);

// The value after a vertical drag update of dy pixels (downwards positive) from the given value.
double knobDraggedValue(double value, double dy);
// The value after one accessibility step up (+1) or down (-1).
double knobSteppedValue(double value, int direction);

// The value in whole percent, halves away from zero, as the knob's texts show it.
int knobPercent(double value);
QString knobTooltip(const QString& label, double value);

} // namespace vensara
