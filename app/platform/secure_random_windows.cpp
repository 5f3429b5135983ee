/*
 * Draws random bytes from the system's preferred generator, and builds a 32-bit number from four
 * of them.
 */
#include "secure_random.h"

#include "platform_error.h"

#include <cstring>
#include <string>
#include <windows.h>

#include <bcrypt.h>

namespace vensara::platform {

void fillSecureRandom(std::span<std::byte> bytes) {
    auto* out = reinterpret_cast<PUCHAR>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        // The length parameter is a 32-bit ULONG, so larger buffers are filled in pieces:
        // 0x18000000 bytes take one call for 0x10000000 and one for 0x08000000.
        const ULONG chunk = left > 0x10000000 ? 0x10000000 : static_cast<ULONG>(left);
        const NTSTATUS status = BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // Warnings and errors are the negative NTSTATUS values.
        if (status < 0) {
            throw PlatformError("Could not draw secure random bytes (status " +
                                std::to_string(static_cast<unsigned long>(status)) + ").");
        }
        out += chunk;
        left -= chunk;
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
