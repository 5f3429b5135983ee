/*
 * Turns a logical key id into the text shown for it, through stages tried in a fixed order.
 * keyName first checks a short list of keys with names of their own, then tries the id as a
 * Unicode code point through utf8Of, then asks labelOf, and at last falls back to the number
 * itself, so that every id gets some text. labelOf works out the function keys and the digits of
 * the numeric pad from their offsets and finds the rest by binary search in a table that must stay
 * in key order. No state is kept between calls.
 */
#include "key_names.h"

#include "shortcuts.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace vensara {
namespace {

using keys::kPlane1;
using keys::kPlane2;

// One row of the table below. The label is a view of a string literal, which lives as long as the
// program, so the row owns nothing.
struct KeyLabel {
    std::int64_t key;
    std::string_view label;
};

// The toolkit's labels, upper-cased, of the keys of desktop keyboards beside the function keys and the
// digits of the numeric pad, in key order. Keys of remote controls, game pads and telephones are left out.
constexpr std::array kLabels{
    KeyLabel{keys::kEscape, "ESCAPE"},
    KeyLabel{kPlane1 + 0x101, "ACCEL"},
    KeyLabel{kPlane1 + 0x103, "ALT GRAPH"},
    KeyLabel{kPlane1 + 0x104, "CAPS LOCK"},
    KeyLabel{kPlane1 + 0x106, "FN"},
    KeyLabel{kPlane1 + 0x107, "FN LOCK"},
    KeyLabel{kPlane1 + 0x108, "HYPER"},
    KeyLabel{kPlane1 + 0x10a, "NUM LOCK"},
    KeyLabel{kPlane1 + 0x10c, "SCROLL LOCK"},
    KeyLabel{kPlane1 + 0x10e, "SUPER"},
    KeyLabel{kPlane1 + 0x10f, "SYMBOL"},
    KeyLabel{kPlane1 + 0x110, "SYMBOL LOCK"},
    KeyLabel{kPlane1 + 0x111, "SHIFT LEVEL 5"},
    KeyLabel{kPlane1 + 0x305, "END"},
    KeyLabel{kPlane1 + 0x306, "HOME"},
    KeyLabel{kPlane1 + 0x307, "PAGE DOWN"},
    KeyLabel{kPlane1 + 0x308, "PAGE UP"},
    KeyLabel{kPlane1 + 0x401, "CLEAR"},
    KeyLabel{kPlane1 + 0x402, "COPY"},
    KeyLabel{kPlane1 + 0x403, "CR SEL"},
    KeyLabel{kPlane1 + 0x404, "CUT"},
    KeyLabel{kPlane1 + 0x405, "ERASE EOF"},
    KeyLabel{kPlane1 + 0x406, "EX SEL"},
    KeyLabel{kPlane1 + 0x407, "INSERT"},
    KeyLabel{kPlane1 + 0x408, "PASTE"},
    KeyLabel{kPlane1 + 0x409, "REDO"},
    KeyLabel{kPlane1 + 0x40a, "UNDO"},
    KeyLabel{kPlane1 + 0x501, "ACCEPT"},
    KeyLabel{kPlane1 + 0x502, "AGAIN"},
    KeyLabel{kPlane1 + 0x503, "ATTN"},
    KeyLabel{kPlane1 + 0x504, "CANCEL"},
    KeyLabel{kPlane1 + 0x505, "CONTEXT MENU"},
    KeyLabel{kPlane1 + 0x506, "EXECUTE"},
    KeyLabel{kPlane1 + 0x507, "FIND"},
    KeyLabel{kPlane1 + 0x508, "HELP"},
    KeyLabel{kPlane1 + 0x509, "PAUSE"},
    KeyLabel{kPlane1 + 0x50a, "PLAY"},
    KeyLabel{kPlane1 + 0x50b, "PROPS"},
    KeyLabel{kPlane1 + 0x50c, "SELECT"},
    KeyLabel{kPlane1 + 0x50d, "ZOOM IN"},
    KeyLabel{kPlane1 + 0x50e, "ZOOM OUT"},
    KeyLabel{kPlane1 + 0x601, "BRIGHTNESS DOWN"},
    KeyLabel{kPlane1 + 0x602, "BRIGHTNESS UP"},
    KeyLabel{kPlane1 + 0x603, "CAMERA"},
    KeyLabel{kPlane1 + 0x604, "EJECT"},
    KeyLabel{kPlane1 + 0x605, "LOG OFF"},
    KeyLabel{kPlane1 + 0x606, "POWER"},
    KeyLabel{kPlane1 + 0x607, "POWER OFF"},
    KeyLabel{kPlane1 + 0x608, "PRINT SCREEN"},
    KeyLabel{kPlane1 + 0x609, "HIBERNATE"},
    KeyLabel{kPlane1 + 0x60a, "STANDBY"},
    KeyLabel{kPlane1 + 0x60b, "WAKE UP"},
    KeyLabel{kPlane1 + 0x701, "ALL CANDIDATES"},
    KeyLabel{kPlane1 + 0x702, "ALPHANUMERIC"},
    KeyLabel{kPlane1 + 0x703, "CODE INPUT"},
    KeyLabel{kPlane1 + 0x704, "COMPOSE"},
    KeyLabel{kPlane1 + 0x705, "CONVERT"},
    KeyLabel{kPlane1 + 0x706, "FINAL MODE"},
    KeyLabel{kPlane1 + 0x707, "GROUP FIRST"},
    KeyLabel{kPlane1 + 0x708, "GROUP LAST"},
    KeyLabel{kPlane1 + 0x709, "GROUP NEXT"},
    KeyLabel{kPlane1 + 0x70a, "GROUP PREVIOUS"},
    KeyLabel{kPlane1 + 0x70b, "MODE CHANGE"},
    KeyLabel{kPlane1 + 0x70c, "NEXT CANDIDATE"},
    KeyLabel{kPlane1 + 0x70d, "NON CONVERT"},
    KeyLabel{kPlane1 + 0x70e, "PREVIOUS CANDIDATE"},
    KeyLabel{kPlane1 + 0x70f, "PROCESS"},
    KeyLabel{kPlane1 + 0x710, "SINGLE CANDIDATE"},
    KeyLabel{kPlane1 + 0x711, "HANGUL MODE"},
    KeyLabel{kPlane1 + 0x712, "HANJA MODE"},
    KeyLabel{kPlane1 + 0x713, "JUNJA MODE"},
    KeyLabel{kPlane1 + 0x714, "EISU"},
    KeyLabel{kPlane1 + 0x715, "HANKAKU"},
    KeyLabel{kPlane1 + 0x716, "HIRAGANA"},
    KeyLabel{kPlane1 + 0x717, "HIRAGANA KATAKANA"},
    KeyLabel{kPlane1 + 0x718, "KANA MODE"},
    KeyLabel{kPlane1 + 0x719, "KANJI MODE"},
    KeyLabel{kPlane1 + 0x71a, "KATAKANA"},
    KeyLabel{kPlane1 + 0x71b, "ROMAJI"},
    KeyLabel{kPlane1 + 0x71c, "ZENKAKU"},
    KeyLabel{kPlane1 + 0x71d, "ZENKAKU HANKAKU"},
    KeyLabel{kPlane1 + 0xa01, "CLOSE"},
    KeyLabel{kPlane1 + 0xa02, "MAIL FORWARD"},
    KeyLabel{kPlane1 + 0xa03, "MAIL REPLY"},
    KeyLabel{kPlane1 + 0xa04, "MAIL SEND"},
    KeyLabel{kPlane1 + 0xa05, "MEDIA PLAY PAUSE"},
    KeyLabel{kPlane1 + 0xa07, "MEDIA STOP"},
    KeyLabel{kPlane1 + 0xa08, "MEDIA TRACK NEXT"},
    KeyLabel{kPlane1 + 0xa09, "MEDIA TRACK PREVIOUS"},
    KeyLabel{kPlane1 + 0xa0a, "NEW"},
    KeyLabel{kPlane1 + 0xa0b, "OPEN"},
    KeyLabel{kPlane1 + 0xa0c, "PRINT"},
    KeyLabel{kPlane1 + 0xa0d, "SAVE"},
    KeyLabel{kPlane1 + 0xa0e, "SPELL CHECK"},
    KeyLabel{kPlane1 + 0xa0f, "AUDIO VOLUME DOWN"},
    KeyLabel{kPlane1 + 0xa10, "AUDIO VOLUME UP"},
    KeyLabel{kPlane1 + 0xa11, "AUDIO VOLUME MUTE"},
    KeyLabel{kPlane1 + 0xb01, "LAUNCH APPLICATION 2"},
    KeyLabel{kPlane1 + 0xb02, "LAUNCH CALENDAR"},
    KeyLabel{kPlane1 + 0xb03, "LAUNCH MAIL"},
    KeyLabel{kPlane1 + 0xb04, "LAUNCH MEDIA PLAYER"},
    KeyLabel{kPlane1 + 0xb05, "LAUNCH MUSIC PLAYER"},
    KeyLabel{kPlane1 + 0xb06, "LAUNCH APPLICATION 1"},
    KeyLabel{kPlane1 + 0xb07, "LAUNCH SCREEN SAVER"},
    KeyLabel{kPlane1 + 0xb08, "LAUNCH SPREADSHEET"},
    KeyLabel{kPlane1 + 0xb09, "LAUNCH WEB BROWSER"},
    KeyLabel{kPlane1 + 0xb0a, "LAUNCH WEB CAM"},
    KeyLabel{kPlane1 + 0xb0b, "LAUNCH WORD PROCESSOR"},
    KeyLabel{kPlane1 + 0xb0c, "LAUNCH CONTACTS"},
    KeyLabel{kPlane1 + 0xb0d, "LAUNCH PHONE"},
    KeyLabel{kPlane1 + 0xb0e, "LAUNCH ASSISTANT"},
    KeyLabel{kPlane1 + 0xb0f, "LAUNCH CONTROL PANEL"},
    KeyLabel{kPlane1 + 0xc01, "BROWSER BACK"},
    KeyLabel{kPlane1 + 0xc02, "BROWSER FAVORITES"},
    KeyLabel{kPlane1 + 0xc03, "BROWSER FORWARD"},
    KeyLabel{kPlane1 + 0xc04, "BROWSER HOME"},
    KeyLabel{kPlane1 + 0xc05, "BROWSER REFRESH"},
    KeyLabel{kPlane1 + 0xc06, "BROWSER SEARCH"},
    KeyLabel{kPlane1 + 0xc07, "BROWSER STOP"},
    KeyLabel{kPlane2 + 0x000, "SUSPEND"},
    KeyLabel{kPlane2 + 0x001, "RESUME"},
    KeyLabel{kPlane2 + 0x002, "SLEEP"},
    KeyLabel{kPlane2 + 0x003, "ABORT"},
    KeyLabel{kPlane2 + 0x010, "LANG 1"},
    KeyLabel{kPlane2 + 0x011, "LANG 2"},
    KeyLabel{kPlane2 + 0x012, "LANG 3"},
    KeyLabel{kPlane2 + 0x013, "LANG 4"},
    KeyLabel{kPlane2 + 0x014, "LANG 5"},
    KeyLabel{kPlane2 + 0x020, "INTL BACKSLASH"},
    KeyLabel{kPlane2 + 0x021, "INTL RO"},
    KeyLabel{kPlane2 + 0x022, "INTL YEN"},
    KeyLabel{keys::kControlLeft, "CONTROL LEFT"},
    KeyLabel{keys::kControlRight, "CONTROL RIGHT"},
    KeyLabel{keys::kShiftLeft, "SHIFT LEFT"},
    KeyLabel{keys::kShiftRight, "SHIFT RIGHT"},
    KeyLabel{keys::kAltLeft, "ALT LEFT"},
    KeyLabel{keys::kAltRight, "ALT RIGHT"},
    KeyLabel{keys::kMetaLeft, "META LEFT"},
    KeyLabel{keys::kMetaRight, "META RIGHT"},
    KeyLabel{keys::kControl, "CONTROL"},
    KeyLabel{keys::kShift, "SHIFT"},
    KeyLabel{keys::kAlt, "ALT"},
    KeyLabel{keys::kMeta, "META"},
    KeyLabel{kPlane2 + 0x228, "NUMPAD PAREN LEFT"},
    KeyLabel{kPlane2 + 0x229, "NUMPAD PAREN RIGHT"},
    KeyLabel{kPlane2 + 0x22a, "NUMPAD MULTIPLY"},
    KeyLabel{kPlane2 + 0x22b, "NUMPAD ADD"},
    KeyLabel{kPlane2 + 0x22c, "NUMPAD COMMA"},
    KeyLabel{kPlane2 + 0x22d, "NUMPAD SUBTRACT"},
    KeyLabel{kPlane2 + 0x22e, "NUMPAD DECIMAL"},
    KeyLabel{kPlane2 + 0x22f, "NUMPAD DIVIDE"},
    KeyLabel{kPlane2 + 0x23d, "NUMPAD EQUAL"},
};
// labelOf searches the table by halves, which works only on sorted rows, so a row put in the wrong
// place stops the build instead of making some keys lose their labels. The comparison lets two
// equal keys stand side by side; the search would then find the first of them only.
static_assert(std::is_sorted(kLabels.begin(), kLabels.end(),
                             [](const KeyLabel& a, const KeyLabel& b) { return a.key < b.key; }));

// The two ranges are computed and need no rows in the table. This relies on F1 to F24, and the
// pad's digits 0 to 9, having consecutive ids. A key found in neither the ranges nor the table
// gives none, which leaves the choice of a fallback to keyName.
std::optional<std::string> labelOf(std::int64_t key) {
    // The upper bound is exclusive: kF1 + 4 gives "F5", kF1 + 23 gives "F24", and kF1 + 24 goes on
    // to the table.
    if (key >= keys::kF1 && key < keys::kF1 + 24) {
        return "F" + std::to_string(key - keys::kF1 + 1);
    }
    // Digits count from zero, so unlike above no one is added: kNumpad0 + 5 gives "NUMPAD 5".
    if (key >= keys::kNumpad0 && key < keys::kNumpad0 + 10) {
        return "NUMPAD " + std::to_string(key - keys::kNumpad0);
    }
    // The search yields the first row whose key is not below the one sought, which need not be the
    // same key. For kPlane1 + 0x102, which has no row, it stops at kPlane1 + 0x103, "ALT GRAPH";
    // the equality test below turns that into none. The test for the end must come first, since a
    // key above the last row has no row to look at.
    const auto found =
        std::lower_bound(kLabels.begin(), kLabels.end(), key,
                         [](const KeyLabel& entry, std::int64_t id) { return entry.key < id; });
    if (found != kLabels.end() && found->key == key) {
        return std::string(found->label);
    }
    return std::nullopt;
}

// UTF-8 of a code point; none for surrogates and values beyond Unicode.
std::optional<std::string> utf8Of(std::int64_t code) {
    // Key ids are 64-bit and may lie far outside Unicode. Refusing those here is also what makes
    // the narrowing to 32 bits below lossless; without it a large id could be cut down to an
    // unrelated character.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    const auto c = static_cast<std::uint32_t>(code);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte carries the top bits and each following byte six more under the mark 0x80.
        // Shifts bind tighter than & and |, so no parentheses are needed around them. For U+00E9,
        // c >> 6 is 3 and the low six bits are 0x29, giving C3 A9.
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes hold 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes hold 3 + 6 + 6 + 6 bits: U+1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

} // namespace

std::string keyName(std::int64_t key) {
    // These names are settled before the other stages because kLabels has no row for any of these
    // keys; without its case a key could end up as a bare number. Both Enter keys give the same
    // text, so a name does not identify a key and cannot be turned back into an id.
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
        // Only a to z are upper-cased, by their offset: 'b' is 0x62, less 0x61 plus 0x41 is 0x42,
        // "B". Letters outside ASCII keep the case of their id, so U+00E9 stays small. An id that
        // is a surrogate or beyond Unicode yields none and goes on to the labels.
        if (auto character = utf8Of(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key)) {
            return *character;
        }
    }
    // Reached by ids that the range test above shut out, control codes among them, and by those
    // that are no code point. A printable id never gets here, so a row for one in kLabels would
    // have no effect.
    if (auto label = labelOf(key)) {
        return *label;
    }
    // The id is written in decimal, so an unlisted 0x85 reads "Key 133". Different unknown keys
    // thus stay distinguishable on screen.
    return "Key " + std::to_string(key);
}

} // namespace vensara
