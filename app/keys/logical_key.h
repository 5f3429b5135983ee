#pragma once

#include "shortcuts.h"

namespace vensara {

enum class KeyPhase { press, repeat, release };

// One key event in the terms of the stored shortcuts: the logical key with Ctrl, Shift and Alt, whether Meta
// was held, and whether the key went down, repeats while held or went up.
struct LogicalKeyEvent {
    KeyDown down;
    bool meta = false;
    KeyPhase phase = KeyPhase::press;
};

} // namespace vensara
