#pragma once

// The names under which the application keeps its per-user data. The Windows version resource carries the
// same two texts, so this header stays readable by the resource compiler: macros only, outside C++ code.
#define VENSARA_COMPANY_NAME "ov.vensara"
#define VENSARA_PRODUCT_NAME "Vensara"

#ifndef RC_INVOKED
#include <string_view>

namespace vensara::platform {

inline constexpr std::string_view kCompanyName = VENSARA_COMPANY_NAME;
inline constexpr std::string_view kProductName = VENSARA_PRODUCT_NAME;

} // namespace vensara::platform
#endif
