#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vensara {

// A function from a settings key to its stored text, or none when the key was never stored; settings readers
// take one so that they do not depend on the store.
using SettingsReader = std::function<std::optional<std::string>(std::string_view key)>;

} // namespace vensara
