#pragma once

#include <optional>
#include <string>
#include <string_view>

// Per-user protection of small secrets kept in files: DPAPI on Windows; on Linux an authenticated secret box
// whose random key lives in a file that only the user can read, away from the data it protects.
namespace vensara::platform {

// The protected bytes of `plain`. Throws PlatformError when the protection cannot be made.
std::string protectForUser(std::string_view plain);

// The plain text of bytes made by protectForUser for this user; none when they were made for another user
// or key, were changed, or are not protected bytes at all.
std::optional<std::string> unprotectForUser(std::string_view protectedBytes);

} // namespace vensara::platform
