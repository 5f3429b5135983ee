#pragma once

#include <cstdint>
#include <string>

namespace vensara {

// The name of a logical key as shortcut labels and key caps show it: "Enter", "Space", "Tab", "Backspace",
// "Delete" and the arrows "Left", "Right", "Up" and "Down" by name; a printable key by its character, a
// letter upper-cased; any other key of a desktop keyboard by the toolkit's label for it, upper-cased
// ("ESCAPE", "F1", "PAGE UP", "NUMPAD 5"); every other key as "Key " and its id.
std::string keyName(std::int64_t key);

} // namespace vensara
