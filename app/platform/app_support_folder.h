#pragma once

#include <filesystem>
#include <optional>

namespace vensara::platform {

// The per-user folder that holds the library database and the audio folder: the roaming application-data
// folder with the executable's CompanyName and ProductName on Windows, $XDG_DATA_HOME (or ~/.local/share)
// with the same two names on Linux. It is not created here. Throws PlatformError when the system names no
// such folder.
std::filesystem::path applicationSupportFolder();

// The folder under which earlier installations kept their data: the folder that APPDATA names on Windows
// (none when it is unset or empty), $XDG_DATA_HOME (or ~/.local/share) on Linux.
std::optional<std::filesystem::path> roamingDataFolder();

} // namespace vensara::platform
