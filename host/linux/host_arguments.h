#pragma once

#include <string>
#include <vector>

namespace vensara::host {

// The command-line arguments after the program's name, as UTF-8; an argument that is not valid text in the
// system's encoding is handed on as the empty text.
std::vector<std::string> argumentsAsUtf8(int argc, const char* const* argv);

} // namespace vensara::host
