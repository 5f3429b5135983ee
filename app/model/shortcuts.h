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
} // namespace keys

// A key with the states of Ctrl, Shift and Alt.
struct KeyStroke {
    std::int64_t key = 0; // a logical key id
    bool ctrl = false;
    bool shift = false;
    bool alt = false;

    // "110:97": "1" or "0" for Ctrl, Shift and Alt, ":", the key id in decimal.
    std::string encode() const;
    // The stroke of a key-stroke text; none for the empty or a malformed text.
    static std::optional<KeyStroke> decode(std::string_view text);
    // "Ctrl + Shift + A": the set modifiers, then the key's name, joined by " + ".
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
