/*
 * Checks keyboard shortcuts from their stored text to the key press that triggers them. A stroke
 * is a key code with three modifier flags; it is encoded as text for the settings, decoded and
 * labelled for display, and compared with a press. Reading the settings gives a map from action to
 * optional stroke, in which a missing setting means the default and an unusable one means no key.
 * A small in-memory reader stands in for the settings store, so each test states exactly what is
 * stored.
 */
#include "shortcuts.h"

#include <gtest/gtest.h>
#include <map>
#include <unordered_set>

namespace vensara {
namespace {

// The reader owns the map, so it may outlive the call that made it. The transparent comparator
// std::less<> lets find take the string_view key without building a string.
SettingsReader readerOf(std::map<std::string, std::string, std::less<>> values) {
    return [values = std::move(values)](std::string_view key) -> std::optional<std::string> {
        const auto it = values.find(key);
        // A missing key gives nullopt, while a stored empty text gives an empty string.
        // readShortcuts depends on that difference.
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(KeyStroke, TextRoundTripsAndMalformedTextsAreNoKey) {
    const KeyStroke ctrlShiftA{97, true, true, false};
    // The flags stand in the order Ctrl, Shift, Alt, followed by a colon and the decimal key code:
    // 110 means Ctrl and Shift without Alt.
    EXPECT_EQ(ctrlShiftA.encode(), "110:97");
    EXPECT_EQ(KeyStroke::decode("110:97"), ctrlShiftA);
    for (const KeyStroke& stroke :
         {KeyStroke{keys::kEnter, true, false, false}, KeyStroke{keys::kNumpadEnter, false, false, true},
          KeyStroke{32, false, false, false}}) {
        EXPECT_EQ(KeyStroke::decode(stroke.encode()), stroke);
    }
    // Covers a missing part, too few or too many flags, stray characters or a space in the number,
    // a second colon, and a number too large for 64 bits. Each gives nullopt, not a partly read
    // stroke.
    for (const char* malformed : {"", "110:", "11:97", "1100:97", "110:9x", "110:97:1", "110", ":97",
                                  "110: 97", "110:99999999999999999999"}) {
        EXPECT_EQ(KeyStroke::decode(malformed), std::nullopt) << malformed;
    }
    // A flag is set only by "1"; the three characters are UTF-16 units.
    EXPECT_EQ(KeyStroke::decode("1x1:97"), (KeyStroke{97, true, false, true}));
    // The accented letter is two bytes but one UTF-16 unit, so it fills the Shift place and the
    // last 1 still means Alt. The literal is split because the digit 1 would otherwise be read as
    // part of the hex escape.
    EXPECT_EQ(KeyStroke::decode("1\xC3\xA9"
                                "1:97"),
              (KeyStroke{97, true, false, true}));
    // This character takes four bytes and two UTF-16 units, filling the Shift and Alt places;
    // neither is "1", so Ctrl alone is set.
    EXPECT_EQ(KeyStroke::decode("1\xF0\x9F\x8E\xB5:97"), (KeyStroke{97, true, false, false}));
}

TEST(KeyStroke, EqualStrokesHashAlike) {
    // The second stroke repeats the first and must collapse into it, which needs equal hashes as
    // well as equality. A different flag or key keeps the other two apart.
    const std::unordered_set<KeyStroke> strokes{{97, true, false, false},
                                                {97, true, false, false},
                                                {97, false, false, false},
                                                {98, true, false, false}};
    EXPECT_EQ(strokes.size(), 3u);
}

TEST(KeyStroke, LabelNamesModifiersThenTheKey) {
    // Plain Enter and numpad Enter share a label although they are different keys. Key 97 is shown
    // as A, but 0xE9 keeps its lower-case form, and a code without a label falls back to "Key" and
    // its number.
    const struct {
        KeyStroke stroke;
        const char* label;
    } cases[] = {
        {{keys::kEnter, true, false, false}, "Ctrl + Enter"},
        {{keys::kNumpadEnter, false, false, false}, "Enter"},
        {{97, true, true, true}, "Ctrl + Shift + Alt + A"},
        {{keys::kSpace, false, true, false}, "Shift + Space"},
        {{keys::kTab, false, false, false}, "Tab"},
        {{keys::kBackspace, false, false, false}, "Backspace"},
        {{keys::kDelete, false, false, false}, "Delete"},
        {{keys::kArrowLeft, false, false, false}, "Left"},
        {{keys::kArrowRight, false, false, false}, "Right"},
        {{keys::kArrowUp, false, false, false}, "Up"},
        {{keys::kArrowDown, false, false, false}, "Down"},
        {{'1', false, false, false}, "1"},
        {{0xE9, false, false, true}, "Alt + \xC3\xA9"},
        {{4294969999, false, false, false}, "Key 4294969999"},
        {{7, false, false, false}, "Key 7"},
        // Every other key that has a label shows it upper-cased.
        {{keys::kEscape, false, false, false}, "ESCAPE"},
        {{4294969345, false, false, false}, "F1"},
        {{4294969368, true, false, false}, "Ctrl + F24"},
        {{4294968070, false, false, false}, "HOME"},
        {{4294968072, false, true, false}, "Shift + PAGE UP"},
        {{4294969861, false, false, false}, "MEDIA PLAY PAUSE"},
        {{8589935157, false, false, false}, "NUMPAD 5"},
        {{8589935147, false, false, false}, "NUMPAD ADD"},
        {{keys::kShiftLeft, false, false, false}, "SHIFT LEFT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stroke.label(), c.label);
    }
}

TEST(ReadShortcuts, DefaultsUnlessStoredAndEmptyMeansNoKey) {
    const auto defaults = readShortcuts(readerOf({}));
    std::vector<std::string> labels;
    for (const auto& [action, stroke] : defaults) {
        // Stops the test before the next line would dereference an empty optional.
        ASSERT_TRUE(stroke.has_value());
        labels.push_back(stroke->label());
    }
    // The order is the map's order of actions, so moving an action changes this list even if its
    // default key stays the same.
    EXPECT_EQ(labels, (std::vector<std::string>{"E", "L", "M", "S", "W", "Ctrl + Enter", "G", "F", "I"}));
    EXPECT_EQ(label(ShortcutAction::addSection), "Cut the part at the playhead in two");
    EXPECT_EQ(shortcutSetting(ShortcutAction::invertWheel), "shortcut.invertWheel");

    const auto stored = readShortcuts(readerOf(
        {{"shortcut.addMarker", ""}, {"shortcut.liveMode", "junk"}, {"shortcut.toStart", "100:109"}}));
    // An action without a key still has its entry in the map; at would throw if it were left out.
    EXPECT_EQ(stored.at(ShortcutAction::addMarker), std::nullopt);
    // Text that cannot be decoded leaves the action without a key, just as an empty text does. It
    // does not bring back the default.
    EXPECT_EQ(stored.at(ShortcutAction::liveMode), std::nullopt);
    // "100:109" decodes to Ctrl with key 109, the letter m.
    EXPECT_EQ(stored.at(ShortcutAction::toStart), (KeyStroke{109, true, false, false}));
    EXPECT_EQ(stored.at(ShortcutAction::addEvent), defaultStroke(ShortcutAction::addEvent));
}

TEST(KeyStroke, OfAPressIsItsKeyAndModifiersButAModifierAloneIsNone) {
    EXPECT_EQ(KeyStroke::of({97, true, true, false}), (KeyStroke{97, true, true, false}));
    EXPECT_EQ(KeyStroke::of({keys::kEscape, false, false, true}),
              (KeyStroke{keys::kEscape, false, false, true}));
    // Pressing a modifier on the way to a combination must not be taken as a finished stroke. This
    // holds for the left, right and sideless codes, whatever flags come with the press.
    for (const std::int64_t modifier : {keys::kShiftLeft, keys::kShiftRight, keys::kShift, keys::kControlLeft,
                                        keys::kControlRight, keys::kControl, keys::kAltLeft, keys::kAltRight,
                                        keys::kAlt, keys::kMetaLeft, keys::kMetaRight, keys::kMeta}) {
        EXPECT_EQ(KeyStroke::of({modifier, false, false, false}), std::nullopt) << modifier;
        EXPECT_EQ(KeyStroke::of({modifier, true, true, true}), std::nullopt) << modifier;
    }
}

TEST(KeyStroke, MatchesItsKeyWithExactlyItsModifiers) {
    const KeyStroke ctrlEnter{keys::kEnter, true, false, false};
    EXPECT_TRUE(ctrlEnter.matches({keys::kEnter, true, false, false}));
    // The presses differ from Ctrl + Enter by a missing modifier, an extra Shift, an extra Alt,
    // the numpad key and another key. Extra modifiers count as a mismatch, so Ctrl + Shift + Enter
    // stays free for another action.
    for (const KeyDown& other :
         {KeyDown{keys::kEnter, false, false, false}, KeyDown{keys::kEnter, true, true, false},
          KeyDown{keys::kEnter, true, false, true}, KeyDown{keys::kNumpadEnter, true, false, false},
          KeyDown{'m', true, false, false}}) {
        EXPECT_FALSE(ctrlEnter.matches(other)) << other.key << other.ctrl << other.shift << other.alt;
    }
}

TEST(ReadShortcuts, DefaultStrokesMatchPlainMAndCtrlEnterOnly) {
    const auto strokes = readShortcuts(readerOf({}));
    // Finds the first action whose stroke matches the press. An action can be without a key, so
    // the optional is tested before it is used.
    const auto actionOf = [&](const KeyDown& press) -> std::optional<ShortcutAction> {
        for (const auto& [action, stroke] : strokes) {
            if (stroke && stroke->matches(press)) {
                return action;
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(actionOf({'m', false, false, false}), ShortcutAction::addMarker);
    EXPECT_EQ(actionOf({keys::kEnter, true, false, false}), ShortcutAction::liveMode);
    // M with a modifier, Enter without Ctrl, and Ctrl with the numpad Enter must trigger no
    // default action at all, not merely a different one.
    for (const KeyDown& press :
         {KeyDown{'m', true, false, false}, KeyDown{'m', false, true, false},
          KeyDown{keys::kEnter, false, false, false}, KeyDown{keys::kNumpadEnter, true, false, false}}) {
        EXPECT_EQ(actionOf(press), std::nullopt) << press.key << press.ctrl << press.shift;
    }
}

} // namespace
} // namespace vensara
