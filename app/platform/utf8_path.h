#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Texts are UTF-8 throughout; a path built from a plain std::string would be read in the ANSI code page on
// Windows, so paths cross to and from text only through these two.
namespace vensara::platform {

inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace vensara::platform
