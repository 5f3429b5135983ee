/*
 * Turns a button's kind and state into plain drawing values, and mixes two such looks for an
 * animation. dsButtonLook starts from the kind's colours and lets the held, hovered and disabled
 * states change them. The functions keep no state, so equal arguments give equal looks.
 */
#include "button_look.h"

#include "design_theme.h"

namespace vensara {

namespace {

struct KindColours {
    QRgb text;
    QRgb border;
    QRgb top;
    double middleAt;
    QRgb middle;
    QRgb bottom;
};

KindColours coloursOf(DsButtonKind kind) {
    switch (kind) {
    case DsButtonKind::normal:
        return {0xFFD7DCE1, 0xFF0A0C0E, 0xFF555B62, 0.13, 0xFF3B4147, 0xFF262B30};
    case DsButtonKind::accent:
        return {0xFF23190C, 0xFF713E00, 0xFFFFD66E, 0.46, 0xFFF3A627, 0xFFB96908};
    case DsButtonKind::danger:
        return {0xFFFFE9E7, 0xFF410D0B, 0xFFD96863, 0.46, 0xFFA62B27, 0xFF641412};
    case DsButtonKind::success:
        return {0xFFEAFFEA, 0xFF123315, 0xFF63A95F, 0.46, 0xFF347B37, 0xFF1C4820};
    }
    // Reached for a value outside the enumeration; the call ends there, as normal has a case of
    // its own.
    return coloursOf(DsButtonKind::normal);
}

// The dark face of a held-down normal button, a two-colour gradient written as three stops.
DsFaceGradient heldNormalFace() {
    const QColor top(0xFF25292E);
    const QColor bottom(0xFF363B41);
    return {{{0, top}, {0.5, dsMix(top, bottom, 0.5)}, {1, bottom}}};
}

} // namespace

bool dsHeldDown(const DsButtonState& state) {
    return (state.enabled && state.pressed) || state.latched;
}

// Being held wins over hovering, and a disabled button gets no tint.
bool dsHoverTint(const DsButtonState& state) {
    return state.hovered && state.enabled && !dsHeldDown(state);
}

DsButtonLook dsButtonLook(DsButtonKind kind, const DsButtonState& state) {
    const KindColours colours = coloursOf(kind);
    const bool held = dsHeldDown(state);
    DsButtonLook look;
    // Just the normal kind changes its face colours when held; the others show it by the sunk face
    // and the missing shadow.
    if (held && kind == DsButtonKind::normal) {
        look.face = heldNormalFace();
    } else {
        look.face = {{{0, QColor(colours.top)},
                      {colours.middleAt, QColor(colours.middle)},
                      {1, QColor(colours.bottom)}}};
    }
    if (dsHoverTint(state)) {
        for (DsGradientStop& stop : look.face) {
            // The red of the normal middle stop, 59, becomes 59 + 196 * 0.07, about 73.
            stop.colour = dsMix(stop.colour, Qt::white, 0.07);
        }
    }
    look.border = QColor(colours.border);
    look.text = state.enabled ? QColor(colours.text) : QColor(ds::kMutedText);
    look.textShadow = kind == DsButtonKind::normal;
    look.faceOffset = held ? 1 : 0;
    look.shadowOpacity = held ? 0 : kDsButtonShadowOpacity;
    look.opacity = state.enabled ? 1 : 0.45;
    return look;
}

DsButtonLook dsBlendLooks(const DsButtonLook& from, const DsButtonLook& to, double t) {
    if (t >= 1) {
        return to;
    }
    DsButtonLook look = to;
    for (std::size_t i = 0; i < look.face.size(); ++i) {
        // The stops move as well: between a normal face and its held one the middle stop goes from
        // 0.13 to 0.5, so it stands at 0.315 when t is 0.5.
        look.face[i].at = from.face[i].at + (to.face[i].at - from.face[i].at) * t;
        look.face[i].colour = dsMix(from.face[i].colour, to.face[i].colour, t);
    }
    look.border = dsMix(from.border, to.border, t);
    look.faceOffset = from.faceOffset + (to.faceOffset - from.faceOffset) * t;
    look.shadowOpacity = from.shadowOpacity + (to.shadowOpacity - from.shadowOpacity) * t;
    return look;
}

} // namespace vensara
