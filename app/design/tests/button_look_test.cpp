/*
 * Checks the pure functions that turn a button's kind and state into colours, offsets and
 * opacities, without creating a widget. The tests start from the look at rest, then cover hover,
 * held down and disabled, and end with the blend between two looks. The face is read as three
 * gradient stops: 0 at the top, 1 in the middle and 2 at the bottom.
 */
#include "button_look.h"

#include <gtest/gtest.h>

namespace vensara {
namespace {

QColor topOf(const DsButtonLook& look) {
    return look.face[0].colour;
}

TEST(DsButtonLook, EachKindHasItsColours) {
    struct Case {
        DsButtonKind kind;
        QRgb text;
        QRgb border;
        QRgb top;
        QRgb middle;
        double middleAt;
        QRgb bottom;
    };
    // The middle stop lies at 0.13 for the normal kind and at 0.46 for the others.
    const Case cases[] = {
        {DsButtonKind::normal, 0xFFD7DCE1, 0xFF0A0C0E, 0xFF555B62, 0xFF3B4147, 0.13, 0xFF262B30},
        {DsButtonKind::accent, 0xFF23190C, 0xFF713E00, 0xFFFFD66E, 0xFFF3A627, 0.46, 0xFFB96908},
        {DsButtonKind::danger, 0xFFFFE9E7, 0xFF410D0B, 0xFFD96863, 0xFFA62B27, 0.46, 0xFF641412},
        {DsButtonKind::success, 0xFFEAFFEA, 0xFF123315, 0xFF63A95F, 0xFF347B37, 0.46, 0xFF1C4820},
    };
    for (const Case& c : cases) {
        // The empty state is an enabled button at rest, which the offset of 0 and opacity of 1
        // below rely on.
        const DsButtonLook look = dsButtonLook(c.kind, {});
        EXPECT_EQ(look.text, QColor(c.text));
        EXPECT_EQ(look.border, QColor(c.border));
        EXPECT_EQ(look.face[0].colour, QColor(c.top));
        EXPECT_EQ(look.face[1].colour, QColor(c.middle));
        EXPECT_DOUBLE_EQ(look.face[1].at, c.middleAt);
        EXPECT_EQ(look.face[2].colour, QColor(c.bottom));
        // Only the normal kind has a shadow under its text.
        EXPECT_EQ(look.textShadow, c.kind == DsButtonKind::normal);
        EXPECT_DOUBLE_EQ(look.shadowOpacity, 0.46);
        EXPECT_DOUBLE_EQ(look.faceOffset, 0);
        EXPECT_DOUBLE_EQ(look.opacity, 1);
    }
}

TEST(DsButtonLook, HoverMixesTheFaceTowardsWhite) {
    const DsButtonLook plain = dsButtonLook(DsButtonKind::accent, {});
    const DsButtonLook hovered = dsButtonLook(DsButtonKind::accent, {.hovered = true});
    for (std::size_t i = 0; i < 3; ++i) {
        // Hover mixes in 7 % of white: a channel at 0.5 becomes 0.5 * 0.93 + 0.07 = 0.535.
        const QColor expected = QColor::fromRgbF(plain.face[i].colour.redF() * 0.93f + 0.07f,
                                                 plain.face[i].colour.greenF() * 0.93f + 0.07f,
                                                 plain.face[i].colour.blueF() * 0.93f + 0.07f);
        // Compared with a tolerance, since QColor stores its channels as integers and rounds them.
        EXPECT_NEAR(hovered.face[i].colour.redF(), expected.redF(), 1e-3);
        EXPECT_NEAR(hovered.face[i].colour.blueF(), expected.blueF(), 1e-3);
    }
    // The tint belongs to the face alone; the border stays as it was.
    EXPECT_EQ(hovered.border, plain.border);
}

TEST(DsButtonLook, HeldDownSinksWithoutShadowAndWithoutHoverTint) {
    // Pressed and latched each suffice to hold the button down, and both together sink it no
    // further. The first state is hovered too, so its untinted colours show that being held down
    // wins over hover.
    for (const DsButtonState state :
         {DsButtonState{.pressed = true, .hovered = true}, DsButtonState{.latched = true},
          DsButtonState{.pressed = true, .latched = true}}) {
        const DsButtonLook normal = dsButtonLook(DsButtonKind::normal, state);
        // Held down, the normal kind changes its face: the top is now darker than the bottom, the
        // reverse of its look at rest.
        EXPECT_EQ(topOf(normal), QColor(0xFF25292E));
        EXPECT_EQ(normal.face[2].colour, QColor(0xFF363B41));
        EXPECT_DOUBLE_EQ(normal.faceOffset, 1);
        EXPECT_DOUBLE_EQ(normal.shadowOpacity, 0);
        // Other kinds keep their face and only sink.
        const DsButtonLook accent = dsButtonLook(DsButtonKind::accent, state);
        EXPECT_EQ(topOf(accent), QColor(0xFFFFD66E));
        EXPECT_DOUBLE_EQ(accent.faceOffset, 1);
        EXPECT_DOUBLE_EQ(accent.shadowOpacity, 0);
    }
}

TEST(DsButtonLook, DisabledShowsNoHoverDoesNotSinkOnPressAndIsGreyAndFaint) {
    const DsButtonLook look =
        dsButtonLook(DsButtonKind::success, {.enabled = false, .pressed = true, .hovered = true});
    // The top colour equals that of the success kind at rest, so neither hover nor press has
    // touched the face.
    EXPECT_EQ(topOf(look), QColor(0xFF63A95F));
    EXPECT_DOUBLE_EQ(look.faceOffset, 0);
    EXPECT_DOUBLE_EQ(look.shadowOpacity, 0.46);
    // The grey text replaces the kind's own text colour, while the face keeps its colours and
    // fades only through the opacity.
    EXPECT_EQ(look.text, QColor(0xFF676F79));
    EXPECT_DOUBLE_EQ(look.opacity, 0.45);
    // A latched disabled button is still drawn held down.
    EXPECT_DOUBLE_EQ(dsButtonLook(DsButtonKind::normal, {.enabled = false, .latched = true}).faceOffset, 1);
}

TEST(DsButtonLook, BlendRunsFromOneLookToTheOther) {
    // These two looks differ in face, offset and shadow, so the blend has something to move in
    // each of them.
    const DsButtonLook up = dsButtonLook(DsButtonKind::normal, {});
    const DsButtonLook down = dsButtonLook(DsButtonKind::normal, {.pressed = true});
    const DsButtonLook half = dsBlendLooks(up, down, 0.5);
    EXPECT_DOUBLE_EQ(half.faceOffset, 0.5);
    // Halfway between 0.46 at rest and 0 when pressed.
    EXPECT_DOUBLE_EQ(half.shadowOpacity, 0.23);
    // The red of the top runs from 0x55 (85) to 0x25 (37), so the middle is about 61 of 255.
    EXPECT_NEAR(topOf(half).redF(), (topOf(up).redF() + topOf(down).redF()) / 2, 1e-3);
    const DsButtonLook end = dsBlendLooks(up, down, 1);
    // At the ends the blend must give the looks themselves, so that an animation finishes exactly
    // on its target.
    EXPECT_EQ(topOf(end), topOf(down));
    EXPECT_DOUBLE_EQ(dsBlendLooks(up, down, 0).faceOffset, 0);
}

} // namespace
} // namespace vensara
