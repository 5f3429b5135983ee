#pragma once

#include <string>

// The stand-ins report what the host asked of them as lines in the file named by VENSARA_STANDIN_LOG; each
// line is appended and the file closed at once, since the host ends its process without any clean-up.
void standInLog(const std::string& line);
