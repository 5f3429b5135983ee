#include "shortcuts.h"

#include "decimal.h"
#include "text.h"

#include <array>
#include <vector>

namespace vensara {
namespace {

struct ActionInfo {
    std::string_view name;
    std::string_view label;
    std::int64_t key;
    bool ctrl;
};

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

// UTF-8 of a code point; none for surrogates and values beyond Unicode.
std::optional<std::string> utf8Of(std::int64_t code) {
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    const auto c = static_cast<std::uint32_t>(code);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The name of a key: the named keys, then the character of a printable key (letters upper-cased), then
// "Key " and its id.
std::string keyName(std::int64_t key) {
    switch (key) {
    case keys::kEnter:
    case keys::kNumpadEnter:
        return "Enter";
    case keys::kSpace:
        return "Space";
    case keys::kTab:
        return "Tab";
    case keys::kBackspace:
        return "Backspace";
    case keys::kDelete:
        return "Delete";
    case keys::kArrowLeft:
        return "Left";
    case keys::kArrowRight:
        return "Right";
    case keys::kArrowUp:
        return "Up";
    case keys::kArrowDown:
        return "Down";
    default:
        break;
    }
    // Control characters and the space have no printable label.
    if (key > 0x20 && key != 0x7F && (key < 0x80 || key > 0x9F)) {
        if (auto character = utf8Of(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key)) {
            return *character;
        }
    }
    return "Key " + std::to_string(key);
}

} // namespace

std::string KeyStroke::encode() const {
    return std::string(ctrl ? "1" : "0") + (shift ? "1" : "0") + (alt ? "1" : "0") + ":" +
           std::to_string(key);
}

std::optional<KeyStroke> KeyStroke::decode(std::string_view text) {
    const std::size_t colon = text.find(':');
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
    for (const char c : flags) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            set.push_back(c == '1');
            if (byte >= 0xF0) {
                set.push_back(false); // a character above U+FFFF takes two units
            }
        }
    }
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
        strokes[action] = !text ? std::optional(defaultStroke(action)) : KeyStroke::decode(*text);
    }
    return strokes;
}

} // namespace vensara

std::size_t std::hash<vensara::KeyStroke>::operator()(const vensara::KeyStroke& stroke) const noexcept {
    std::size_t seed = std::hash<std::int64_t>()(stroke.key);
    for (const bool flag : {stroke.ctrl, stroke.shift, stroke.alt}) {
        seed ^= std::hash<bool>()(flag) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    }
    return seed;
}
