#pragma once

#include <string>
#include <string_view>

// UTF-8 and UTF-16 for the wide Windows functions.
namespace vensara::platform {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

} // namespace vensara::platform
