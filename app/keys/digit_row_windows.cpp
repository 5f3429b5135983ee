#include "digit_row.h"

namespace vensara {

// The keyboard's own scan code, of scan code set 1.
std::uint32_t digitRowScanCode() {
    return 2;
}

} // namespace vensara
