/*
 * Checks the translation of Qt key events by building events by hand, without an application or a
 * real keyboard. The first test runs a table of inputs through one helper and compares each field
 * of the result, or expects no result at all. The second carries translated keys on into
 * KeyStroke, to check the text under which a shortcut is stored and shown. Scan codes are derived
 * from digitRowScanCode, so the same cases hold on each platform.
 */
#include "key_translation.h"

#include "digit_row.h"

#include <QInputDevice>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

// A case names only what differs from a plain press without modifiers; designated initialisers
// must keep the order of these fields.
struct Input {
    QEvent::Type type = QEvent::KeyPress;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Given as a keyboard would type it, though the translation does not read it: "A" under Caps
    // Lock still gives 'a'.
    QString text;
    bool autoRepeat = false;
    // Which key of the keyboard, as the system names it; 0 where it does not say.
    quint32 scanCode = 0;
};

// The fields of LogicalKeyEvent laid flat, with the defaults of a plain press.
struct Expected {
    std::int64_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    KeyPhase phase = KeyPhase::press;
};

struct TranslationCase {
    const char* name;
    Input input;
    // Empty where the translation must yield nothing.
    std::optional<Expected> expected;
};

// Builds the event and passes it to logicalKeyEvent. The keyboard is static because the event only
// points to it. The native virtual key and native modifiers are 0, as the translation reads
// neither.
std::optional<LogicalKeyEvent> translated(const Input& in) {
    // A keyboard of the test's own: Qt's primary one belongs to an application, and there is none here.
    static const QInputDevice keyboard(QStringLiteral("test keyboard"), 1,
                                       QInputDevice::DeviceType::Keyboard);
    const QKeyEvent event(in.type, in.key, in.modifiers, in.scanCode, 0, 0, in.text, in.autoRepeat, 1,
                          &keyboard);
    return logicalKeyEvent(event);
}

// The scan code of a key of the main row: 1 to 9, then 0.
quint32 digitRowKey(int digit) {
    // The 0 key stands last in the row, nine places after 1: with a first code of 10, digit 1
    // gives 10, digit 9 gives 18 and digit 0 gives 19.
    return digitRowScanCode() + (digit == 0 ? 9 : digit - 1);
}

TEST(KeyTranslation, NamesEachKeyAsTheStoredShortcutsDo) {
    using Qt::KeypadModifier;
    using Qt::ShiftModifier;
    // Some expected ids are worked out by hand: 0xC4 lowers to 0xE4 and 0x42F to 0x44F, and the
    // pad's * has the code 0x2A, which the pad's base raises to kPlane2 + 0x22A. The pad's Left is
    // expected as the main arrow, because Qt's arrow key is no character and so passes the pad
    // check and reaches the table.
    const std::vector<TranslationCase> cases = {
        {"a letter", {.key = Qt::Key_A, .text = "a"}, Expected{.key = 'a'}},
        {"Shift with a letter",
         {.key = Qt::Key_A, .modifiers = ShiftModifier, .text = "A"},
         Expected{.key = 'a', .shift = true}},
        {"Caps Lock on a letter", {.key = Qt::Key_A, .text = "A"}, Expected{.key = 'a'}},
        {"Ctrl+Shift+Z",
         {.key = Qt::Key_Z, .modifiers = Qt::ControlModifier | ShiftModifier},
         Expected{.key = 'z', .ctrl = true, .shift = true}},
        {"a letter beyond ASCII", {.key = Qt::Key_Adiaeresis, .text = "ä"}, Expected{.key = 0xE4}},
        {"a letter beyond Latin-1", {.key = 0x42F, .text = "я"}, Expected{.key = 0x44F}},
        {"a digit", {.key = Qt::Key_1, .text = "1", .scanCode = digitRowKey(1)}, Expected{.key = '1'}},
        {"Shift with 1 types !",
         {.key = Qt::Key_Exclam, .modifiers = ShiftModifier, .text = "!", .scanCode = digitRowKey(1)},
         Expected{.key = '1', .shift = true}},
        {"Shift with 0 types )",
         {.key = Qt::Key_ParenRight, .modifiers = ShiftModifier, .text = ")", .scanCode = digitRowKey(0)},
         Expected{.key = '0', .shift = true}},
        {"Shift with a digit, no scan code",
         {.key = Qt::Key_1, .modifiers = ShiftModifier, .text = "!"},
         Expected{.key = '1', .shift = true}},
        {"Enter", {.key = Qt::Key_Return, .text = "\r"}, Expected{.key = keys::kEnter}},
        {"the pad's Enter",
         {.key = Qt::Key_Enter, .modifiers = KeypadModifier, .text = "\r"},
         Expected{.key = keys::kNumpadEnter}},
        {"Left", {.key = Qt::Key_Left}, Expected{.key = keys::kArrowLeft}},
        {"Right", {.key = Qt::Key_Right}, Expected{.key = keys::kArrowRight}},
        {"Up", {.key = Qt::Key_Up}, Expected{.key = keys::kArrowUp}},
        {"Down", {.key = Qt::Key_Down}, Expected{.key = keys::kArrowDown}},
        {"the pad's Left without Num Lock",
         {.key = Qt::Key_Left, .modifiers = KeypadModifier},
         Expected{.key = keys::kArrowLeft}},
        {"Escape", {.key = Qt::Key_Escape, .text = "\x1b"}, Expected{.key = keys::kEscape}},
        {"Delete", {.key = Qt::Key_Delete, .text = "\x7f"}, Expected{.key = keys::kDelete}},
        {"Backspace", {.key = Qt::Key_Backspace, .text = "\b"}, Expected{.key = keys::kBackspace}},
        {"Space", {.key = Qt::Key_Space, .text = " "}, Expected{.key = keys::kSpace}},
        {"Shift+Tab",
         {.key = Qt::Key_Backtab, .modifiers = ShiftModifier},
         Expected{.key = keys::kTab, .shift = true}},
        {"F11", {.key = Qt::Key_F11}, Expected{.key = keys::kF1 + 10}},
        {"the pad's 7",
         {.key = Qt::Key_7, .modifiers = KeypadModifier, .text = "7"},
         Expected{.key = keys::kNumpad0 + 7}},
        {"the pad's 0",
         {.key = Qt::Key_0, .modifiers = KeypadModifier, .text = "0"},
         Expected{.key = keys::kNumpad0}},
        {"the pad's *",
         {.key = Qt::Key_Asterisk, .modifiers = KeypadModifier, .text = "*"},
         Expected{.key = keys::kPlane2 + 0x22A}},
        // The system gives the state before a modifier key's own press, which Qt turns into the state after
        // it.
        {"Shift alone", {.key = Qt::Key_Shift}, Expected{.key = keys::kShift, .shift = true}},
        {"Ctrl alone", {.key = Qt::Key_Control}, Expected{.key = keys::kControl, .ctrl = true}},
        {"Meta with Space",
         {.key = Qt::Key_Space, .modifiers = Qt::MetaModifier, .text = " "},
         Expected{.key = keys::kSpace, .meta = true}},
        {"Alt with a letter",
         {.key = Qt::Key_G, .modifiers = Qt::AltModifier, .text = "g"},
         Expected{.key = 'g', .alt = true}},
        {"auto-repeat",
         {.key = Qt::Key_Right, .autoRepeat = true},
         Expected{.key = keys::kArrowRight, .phase = KeyPhase::repeat}},
        {"a release",
         {.type = QEvent::KeyRelease, .key = Qt::Key_Space, .text = " "},
         Expected{.key = keys::kSpace, .phase = KeyPhase::release}},
        {"the release between repeats",
         {.type = QEvent::KeyRelease, .key = Qt::Key_Right, .autoRepeat = true},
         std::nullopt},
        {"a shortcut override",
         {.type = QEvent::ShortcutOverride, .key = Qt::Key_Space, .text = " "},
         std::nullopt},
        {"an unknown key", {.key = Qt::Key_unknown}, std::nullopt},
        {"a dead key", {.key = Qt::Key_Dead_Acute}, std::nullopt},
    };
    for (const TranslationCase& c : cases) {
        // Names the case in a failure message, as all cases share the checks below.
        SCOPED_TRACE(c.name);
        const std::optional<LogicalKeyEvent> event = translated(c.input);
        // Stops the whole test on a mismatch, since the checks below dereference both optionals.
        ASSERT_EQ(event.has_value(), c.expected.has_value());
        // Here both are empty, so the event was dropped as expected.
        if (!event) {
            continue;
        }
        EXPECT_EQ(event->down.key, c.expected->key);
        EXPECT_EQ(event->down.ctrl, c.expected->ctrl);
        EXPECT_EQ(event->down.shift, c.expected->shift);
        EXPECT_EQ(event->down.alt, c.expected->alt);
        EXPECT_EQ(event->meta, c.expected->meta);
        EXPECT_EQ(event->phase, c.expected->phase);
    }
}

TEST(KeyTranslation, StrokesOfTranslatedKeysReadAsStoredAndAModifierAloneIsNone) {
    // Dereferences the translation, so each input given to it must have a logical key.
    const auto strokeOf = [](const Input& in) { return KeyStroke::of(translated(in)->down); };
    // Shift with 1 types an exclamation mark, code 33, but is stored as 49, the code of the digit;
    // the middle digit of 010 stands for Shift.
    EXPECT_EQ(
        strokeOf(
            {.key = Qt::Key_Exclam, .modifiers = Qt::ShiftModifier, .text = "!", .scanCode = digitRowKey(1)})
            ->encode(),
        "010:49");
    EXPECT_EQ(strokeOf({.key = Qt::Key_Return, .modifiers = Qt::ControlModifier})->label(), "Ctrl + Enter");
    // 109 is the lower-case m, although Qt gives the key as the upper-case 77.
    EXPECT_EQ(strokeOf({.key = Qt::Key_M, .modifiers = Qt::ShiftModifier, .text = "M"})->encode(), "010:109");
    // A modifier pressed by itself does translate to a key event, yet it makes no stroke.
    EXPECT_FALSE(strokeOf({.key = Qt::Key_Shift}));
    EXPECT_FALSE(strokeOf({.key = Qt::Key_Alt}));
}

} // namespace
} // namespace vensara
