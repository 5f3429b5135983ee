#pragma once

#include <filesystem>
#include <string_view>

namespace vensara::platform {

// The folder an XDG base-directory variable names when it holds an absolute path, otherwise the home
// folder with `fallbackBelowHome` (".local/share", ".config"). Throws PlatformError without a home folder.
std::filesystem::path xdgFolder(const char* variable, std::string_view fallbackBelowHome);

} // namespace vensara::platform
