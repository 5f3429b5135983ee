#pragma once

#include <stdexcept>

namespace vensara::platform {

// A failed operating-system call. The message names what failed and the system's reason; callers that show
// failures to the user turn it into one of the application's own errors.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vensara::platform
