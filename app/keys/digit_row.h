#pragma once

#include <cstdint>

namespace vensara {

// The system's scan code (as a Qt key event gives it) of the main keyboard's "1" key; the keys "2" to "9" and
// then "0" follow it. A scan code names the key whatever the layout and Shift make it type.
std::uint32_t digitRowScanCode();

} // namespace vensara
