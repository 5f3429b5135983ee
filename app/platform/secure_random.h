#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vensara::platform {

// Fills the bytes from the operating system's cryptographically secure source. Throws PlatformError when
// the source fails.
void fillSecureRandom(std::span<std::byte> bytes);

// A uniformly drawn number from 0 to 4294967295.
std::uint32_t secureRandomUint32();

} // namespace vensara::platform
