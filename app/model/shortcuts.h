#pragma once

#include "settings_reader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

// Logical key ids of the UI toolkit's key numbering: printable keys are their Unicode code point, other
// keys lie in planes above 2^32.
namespace keys {
inline constexpr std::int64_t kEnter = 4294967309;
inline constexpr std::int64_t kNumpadEnter = 8589935117;
inline constexpr std::int64_t kSpace = 32;
inline constexpr std::int64_t kTab = 4294967305;
inline constexpr std::int64_t kBackspace = 4294967304;
inline constexpr std::int64_t kDelete = 4294967423;
inline constexpr std::int64_t kArrowLeft = 4294968066;
inline constexpr std::int64_t kArrowRight = 4294968067;
inline constexpr std::int64_t kArrowUp = 4294968068;
inline constexpr std::int64_t kArrowDown = 4294968065;
inline constexpr std::int64_t kEscape = 4294967323;
// Keys without a character lie in the plane from 2^32; the keys the toolkit numbers itself, among them the
// left and right modifiers and the numeric pad, in the plane from 2^33.
inline constexpr std::int64_t kPlane1 = 0x100000000;
inline constexpr std::int64_t kPlane2 = 0x200000000;
// F1 to F24 follow one another from F1, and the numeric pad's 0 to 9 from its 0.
inline constexpr std::int64_t kF1 = kPlane1 + 0x801;
inline constexpr std::int64_t kNumpad0 = kPlane2 + 0x230;
// The modifier keys, left, right and either.
inline constexpr std::int64_t kControlLeft = 8589934848;
inline constexpr std::int64_t kControlRight = 8589934849;
inline constexpr std::int64_t kShiftLeft = 8589934850;
inline constexpr std::int64_t kShiftRight = 8589934851;
inline constexpr std::int64_t kAltLeft = 8589934852;
inline constexpr std::int64_t kAltRight = 8589934853;
inline constexpr std::int64_t kMetaLeft = 8589934854;
inline constexpr std::int64_t kMetaRight = 8589934855;
inline constexpr std::int64_t kControl = 8589935088;
inline constexpr std::int64_t kShift = 8589935090;
inline constexpr std::int64_t kAlt = 8589935092;
inline constexpr std::int64_t kMeta = 8589935094;
} // namespace keys

// A key press as the page's key handler and the settings dialog's capture hand it over: the logical key id
// of the key pressed and whether Ctrl, Shift and Alt were held at that moment.
struct KeyDown {
    std::int64_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// A key with the states of Ctrl, Shift and Alt.
struct KeyStroke {
    std::int64_t key = 0; // a logical key id
    bool ctrl = false;
    bool shift = false;
    bool alt = false;

    // The press as a stroke; none for a modifier key pressed alone, which is no stroke of its own.
    static std::optional<KeyStroke> of(const KeyDown& press);
    // Whether the press is of this stroke's key with exactly its Ctrl, Shift and Alt states.
    bool matches(const KeyDown& press) const;

    // "110:97": "1" or "0" for Ctrl, Shift and Alt, ":", the key id in decimal.
    std::string encode() const;
    // The stroke of a key-stroke text; none for the empty or a malformed text.
    static std::optional<KeyStroke> decode(std::string_view text);
    // "Ctrl + Shift + A": the set modifiers, then the key's name (`keyName`), joined by " + ".
    std::string label() const;

    bool operator==(const KeyStroke&) const = default;
};

// The user-assignable actions, in this order.
enum class ShortcutAction {
    addEvent,
    addLyric,
    addMarker,
    addSection,
    toStart,
    liveMode,
    snapToGrid,
    followPlayhead,
    invertWheel,
};

inline constexpr int kShortcutActionCount = 9;

// "addEvent", ...: the name in the action's settings key.
std::string_view actionName(ShortcutAction action);
// "Add an event at the playhead", ...
std::string_view label(ShortcutAction action);
// The stroke an action has while no setting says otherwise: its key with its Ctrl state.
KeyStroke defaultStroke(ShortcutAction action);
// "shortcut." and the action's name.
std::string shortcutSetting(ShortcutAction action);

// Each action's stroke, in action order: the default while nothing is stored, no key for the empty or a
// malformed text.
std::map<ShortcutAction, std::optional<KeyStroke>> readShortcuts(const SettingsReader& read);

} // namespace vensara

template <> struct std::hash<vensara::KeyStroke> {
    std::size_t operator()(const vensara::KeyStroke& stroke) const noexcept;
};
