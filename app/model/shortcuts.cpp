/*
 * Turns key presses into comparable strokes, gives strokes a text form for the settings, and works
 * out which stroke each action currently has. A constant table supplies every action's name, label
 * and default stroke. A stored text is looked up under the action's settings key and decoded, and
 * the default steps in only when nothing is stored. Nothing here keeps mutable state, so the
 * functions can be called in any order.
 */
#include "shortcuts.h"

#include "decimal.h"
#include "key_names.h"
#include "text.h"

#include <array>
#include <vector>

namespace vensara {
namespace {

// The name becomes part of the settings key, so changing one leaves a user's stored stroke under
// the old key, where it is no longer read.
struct ActionInfo {
    std::string_view name;
    std::string_view label;
    std::int64_t key;
    bool ctrl;
};

// Rows must stand in the order of `ShortcutAction`, because `infoOf` uses the enumerator's value
// as the index.
constexpr std::array<ActionInfo, kShortcutActionCount> kActions{{
    {"addEvent", "Add an event at the playhead", 'e', false},
    {"addLyric", "Add a lyric at the playhead", 'l', false},
    {"addMarker", "Add a marker at the playhead", 'm', false},
    {"addSection", "Cut the part at the playhead in two", 's', false},
    {"toStart", "Back to the start of the song", 'w', false},
    {"liveMode", "Live mode", keys::kEnter, true},
    {"snapToGrid", "Snap to the grid", 'g', false},
    {"followPlayhead", "Follow the playhead", 'f', false},
    {"invertWheel", "Invert the zoom wheel", 'i', false},
}};

const ActionInfo& infoOf(ShortcutAction action) {
    return kActions[static_cast<std::size_t>(action)];
}

} // namespace

std::optional<KeyStroke> KeyStroke::of(const KeyDown& press) {
    switch (press.key) {
    case keys::kControlLeft:
    case keys::kControlRight:
    case keys::kControl:
    case keys::kShiftLeft:
    case keys::kShiftRight:
    case keys::kShift:
    case keys::kAltLeft:
    case keys::kAltRight:
    case keys::kAlt:
    case keys::kMetaLeft:
    case keys::kMetaRight:
    case keys::kMeta:
        return std::nullopt;
    default:
        return KeyStroke{press.key, press.ctrl, press.shift, press.alt};
    }
}

bool KeyStroke::matches(const KeyDown& press) const {
    return press.key == key && press.ctrl == ctrl && press.shift == shift && press.alt == alt;
}

std::string KeyStroke::encode() const {
    return std::string(ctrl ? "1" : "0") + (shift ? "1" : "0") + (alt ? "1" : "0") + ":" +
           std::to_string(key);
}

std::optional<KeyStroke> KeyStroke::decode(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Exactly one colon is accepted: "110:97" splits into the flags "110" and the key 97, while
    // "110:9:7" and the empty text give none.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view flags = text.substr(0, colon);
    const std::optional<std::int64_t> key = parseDecimal(text.substr(colon + 1));
    if (text::utf16Length(flags) != 3 || !key) {
        return std::nullopt;
    }
    // The three characters are counted in UTF-16 units; only an ASCII "1" sets a flag, and a byte that
    // starts a longer character (or follows in one) is never that, so walking the lead bytes is enough.
    std::vector<bool> set;
    // For "110" this collects true, true, false: Ctrl and Shift set, Alt clear.
    for (const char c : flags) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            set.push_back(c == '1');
            if (byte >= 0xF0) {
                set.push_back(false); // a character above U+FFFF takes two units
            }
        }
    }
    // Guarantees three elements for the indexing below, whatever number the walk collected.
    set.resize(3, false);
    return KeyStroke{*key, set[0], set[1], set[2]};
}

std::string KeyStroke::label() const {
    std::string result;
    for (const auto& [on, name] :
         {std::pair{ctrl, "Ctrl"}, std::pair{shift, "Shift"}, std::pair{alt, "Alt"}}) {
        if (on) {
            result += name;
            result += " + ";
        }
    }
    return result + keyName(key);
}

std::string_view actionName(ShortcutAction action) {
    return infoOf(action).name;
}

std::string_view label(ShortcutAction action) {
    return infoOf(action).label;
}

KeyStroke defaultStroke(ShortcutAction action) {
    return {infoOf(action).key, infoOf(action).ctrl, false, false};
}

std::string shortcutSetting(ShortcutAction action) {
    return "shortcut." + std::string(actionName(action));
}

std::map<ShortcutAction, std::optional<KeyStroke>> readShortcuts(const SettingsReader& read) {
    std::map<ShortcutAction, std::optional<KeyStroke>> strokes;
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const auto action = static_cast<ShortcutAction>(i);
        const std::optional<std::string> text = read(shortcutSetting(action));
        // An empty stored text differs from an absent one: it decodes to none, so the action stays
        // in the map without a key instead of falling back to its default.
        strokes[action] = !text ? std::optional(defaultStroke(action)) : KeyStroke::decode(*text);
    }
    return strokes;
}

} // namespace vensara

// Covers the same four fields as the defaulted `operator==`, so equal strokes hash alike; a field
// added to one must be considered for the other.
std::size_t std::hash<vensara::KeyStroke>::operator()(const vensara::KeyStroke& stroke) const noexcept {
    std::size_t seed = std::hash<std::int64_t>()(stroke.key);
    for (const bool flag : {stroke.ctrl, stroke.shift, stroke.alt}) {
        seed ^= std::hash<bool>()(flag) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}
