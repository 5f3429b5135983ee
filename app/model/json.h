#pragma once

#include <nlohmann/json_fwd.hpp>

namespace vensara {

// Key order is part of every stored and exported form, so the ordered variant is used throughout.
using Json = nlohmann::ordered_json;

} // namespace vensara
