/*
 * Turns a Qt key event into the logical key, modifiers and phase by which shortcuts are stored.
 * The event's type settles the phase first, and an event that is neither a press nor a genuine
 * release ends there. The key is then sought in turn as a pad character, a shifted digit of the
 * main row, a printable character, an entry of the special-key table and a function key. If none
 * fits, the whole event yields nothing.
 */
#include "key_translation.h"

#include "digit_row.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>
#include <string_view>

namespace vensara {
namespace {

using keys::kPlane1;
using keys::kPlane2;

struct SpecialKey {
    int qt;
    std::int64_t id;
};

// The keys without a character that desktop keyboards have, and their logical ids. Qt tells the pad's Enter
// from the main one by its key; the pad's other keys without a character are their main keys' twins.
constexpr std::array kSpecialKeys{
    SpecialKey{Qt::Key_Escape, keys::kEscape},
    SpecialKey{Qt::Key_Tab, keys::kTab},
    SpecialKey{Qt::Key_Backtab, keys::kTab},
    SpecialKey{Qt::Key_Backspace, keys::kBackspace},
    SpecialKey{Qt::Key_Return, keys::kEnter},
    SpecialKey{Qt::Key_Enter, keys::kNumpadEnter},
    SpecialKey{Qt::Key_Insert, kPlane1 + 0x407},
    SpecialKey{Qt::Key_Delete, keys::kDelete},
    SpecialKey{Qt::Key_Pause, kPlane1 + 0x509},
    SpecialKey{Qt::Key_Print, kPlane1 + 0x608},
    SpecialKey{Qt::Key_Clear, kPlane1 + 0x401},
    SpecialKey{Qt::Key_Home, kPlane1 + 0x306},
    SpecialKey{Qt::Key_End, kPlane1 + 0x305},
    SpecialKey{Qt::Key_Left, keys::kArrowLeft},
    SpecialKey{Qt::Key_Up, keys::kArrowUp},
    SpecialKey{Qt::Key_Right, keys::kArrowRight},
    SpecialKey{Qt::Key_Down, keys::kArrowDown},
    SpecialKey{Qt::Key_PageUp, kPlane1 + 0x308},
    SpecialKey{Qt::Key_PageDown, kPlane1 + 0x307},
    SpecialKey{Qt::Key_Shift, keys::kShift},
    SpecialKey{Qt::Key_Control, keys::kControl},
    SpecialKey{Qt::Key_Meta, keys::kMeta},
    SpecialKey{Qt::Key_Alt, keys::kAlt},
    SpecialKey{Qt::Key_AltGr, kPlane1 + 0x103},
    SpecialKey{Qt::Key_CapsLock, kPlane1 + 0x104},
    SpecialKey{Qt::Key_NumLock, kPlane1 + 0x10a},
    SpecialKey{Qt::Key_ScrollLock, kPlane1 + 0x10c},
    SpecialKey{Qt::Key_Super_L, keys::kMetaLeft},
    SpecialKey{Qt::Key_Super_R, keys::kMetaRight},
    SpecialKey{Qt::Key_Hyper_L, kPlane1 + 0x108},
    SpecialKey{Qt::Key_Hyper_R, kPlane1 + 0x108},
    SpecialKey{Qt::Key_Menu, kPlane1 + 0x505},
    SpecialKey{Qt::Key_Help, kPlane1 + 0x508},
    SpecialKey{Qt::Key_MediaTogglePlayPause, kPlane1 + 0xa05},
    SpecialKey{Qt::Key_MediaStop, kPlane1 + 0xa07},
    SpecialKey{Qt::Key_MediaNext, kPlane1 + 0xa08},
    SpecialKey{Qt::Key_MediaPrevious, kPlane1 + 0xa09},
    SpecialKey{Qt::Key_VolumeDown, kPlane1 + 0xa0f},
    SpecialKey{Qt::Key_VolumeUp, kPlane1 + 0xa10},
    SpecialKey{Qt::Key_VolumeMute, kPlane1 + 0xa11},
};

// The numeric pad's keys with a character, each numbered by that character from the pad's own base.
constexpr std::string_view kPadCharacters = "0123456789*+,-./=()";
constexpr std::int64_t kPadBase = kPlane2 + 0x200;

// The order of the checks matters: the pad and the main row share characters, so the pad is asked
// first, and the digit row comes before the printable keys, which would otherwise return the
// shifted character.
std::optional<std::int64_t> logicalKeyOf(const QKeyEvent& event) {
    const int qt = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // The bound keeps the cast to char from folding a larger key onto a pad character: 0x42F would
    // become 0x2F, the slash.
    if (modifiers.testFlag(Qt::KeypadModifier) && qt < 0x80 &&
        kPadCharacters.find(char(qt)) != kPadCharacters.npos) {
        // The pad's 7 has the character code 0x37, so its id is kPlane2 + 0x237.
        return kPadBase + qt;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        // Shift makes the row's keys type other characters ("!" for "1" on a US layout); the key stays the
        // digit.
        const std::uint32_t row = event.nativeScanCode() - digitRowScanCode();
        // The subtraction is unsigned, so a scan code below the row wraps to a huge number and one
        // comparison bounds both ends. With a first code of 10, code 12 is row 2 and gives '3',
        // while code 19 is row 9 and gives '0'.
        if (event.nativeScanCode() != 0 && row < 10) {
            return row == 9 ? '0' : '1' + std::int64_t{row};
        }
    }
    // Qt's keys without a character start at Key_Escape; a key of 0 is no character either.
    if (qt > 0 && qt < Qt::Key_Escape) {
        // Qt gives a printable key as its upper-case code point.
        return std::int64_t{QChar::toLower(char32_t(qt))};
    }
    const auto* special = std::find_if(kSpecialKeys.begin(), kSpecialKeys.end(),
                                       [qt](const SpecialKey& entry) { return entry.qt == qt; });
    if (special != kSpecialKeys.end()) {
        return special->id;
    }
    // The function keys are consecutive in Qt, so an offset is enough: F11 gives kF1 + 10.
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) {
        return keys::kF1 + (qt - Qt::Key_F1);
    }
    // Dead keys and Qt::Key_unknown end here.
    return std::nullopt;
}

} // namespace

// A key held down thus reads as one press, then repeats, then one release.
std::optional<LogicalKeyEvent> logicalKeyEvent(const QKeyEvent& event) {
    KeyPhase phase = KeyPhase::press;
    if (event.type() == QEvent::KeyPress) {
        phase = event.isAutoRepeat() ? KeyPhase::repeat : KeyPhase::press;
    } else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat()) {
        phase = KeyPhase::release;
    } else {
        return std::nullopt;
    }
    const std::optional<std::int64_t> key = logicalKeyOf(event);
    if (!key) {
        return std::nullopt;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return LogicalKeyEvent{.down = {.key = *key,
                                    .ctrl = modifiers.testFlag(Qt::ControlModifier),
                                    .shift = modifiers.testFlag(Qt::ShiftModifier),
                                    .alt = modifiers.testFlag(Qt::AltModifier)},
                           .meta = modifiers.testFlag(Qt::MetaModifier),
                           .phase = phase};
}

} // namespace vensara
