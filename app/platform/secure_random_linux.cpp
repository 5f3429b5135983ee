/*
 * Draws random bytes from the Linux kernel with getrandom, and builds a 32-bit number from four of
 * them.
 */
#include "secure_random.h"

#include "platform_error.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/random.h>

namespace vensara::platform {

void fillSecureRandom(std::span<std::byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A call may deliver fewer bytes than asked, so each round continues behind those already
        // written; an interruption by a signal just repeats the request.
        const ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw PlatformError(std::string("Could not draw secure random bytes: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(got);
    }
}

std::uint32_t secureRandomUint32() {
    std::byte bytes[4];
    fillSecureRandom(bytes);
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace vensara::platform
