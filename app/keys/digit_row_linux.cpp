#include "digit_row.h"

namespace vensara {

// X11 and Wayland hand over xkb key codes: the evdev code plus 8.
std::uint32_t digitRowScanCode() {
    return 10;
}

} // namespace vensara
