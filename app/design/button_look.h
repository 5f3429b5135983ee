// How a button looks for its kind and state: plain values, so that the rules are tested without a screen.
#pragma once

#include <QColor>

#include <array>

namespace vensara {

enum class DsButtonKind { normal, accent, danger, success };

struct DsGradientStop {
    double at = 0;
    QColor colour;
};

// The face gradient, top to bottom, always as three stops so that two looks can be blended.
using DsFaceGradient = std::array<DsGradientStop, 3>;

struct DsButtonState {
    bool enabled = true;
    bool pressed = false;
    bool hovered = false;
    bool latched = false;
};

struct DsButtonLook {
    DsFaceGradient face;
    QColor border;
    QColor text;
    bool textShadow = false;
    double faceOffset = 0;    // pixels down
    double shadowOpacity = 0; // of the black shadow below the face
    double opacity = 1;       // of the whole button
};

inline constexpr double kDsButtonShadowOpacity = 0.46;
inline constexpr double kDsButtonShadowOffset = 4;
inline constexpr double kDsButtonShadowBlur = 6;
inline constexpr int kDsButtonAnimationMs = 120;

bool dsHeldDown(const DsButtonState& state);
bool dsHoverTint(const DsButtonState& state);
DsButtonLook dsButtonLook(DsButtonKind kind, const DsButtonState& state);

// The look part way (t from 0 to 1) from one look to another: face, border, offset and shadow blend; text and
// opacity are those of the target.
DsButtonLook dsBlendLooks(const DsButtonLook& from, const DsButtonLook& to, double t);

} // namespace vensara
