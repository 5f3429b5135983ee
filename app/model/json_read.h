#pragma once

#include "json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Typed reads of decoded JSON maps. A required key that is missing or any key of the wrong JSON type is an
// argument error naming the key and what it belongs to ("cue", "lane", ...), never a library's own message.
// A JSON null counts as absent.
namespace vensara::json {

// The value itself when it is an object.
const Json& requireObject(const Json& value, std::string_view what);

std::string requireString(const Json& map, std::string_view key, std::string_view what);
std::optional<std::string> optionalString(const Json& map, std::string_view key, std::string_view what);

// Integers must be JSON integers (a number with a fraction or exponent is refused) within 64 bits.
std::int64_t requireInteger(const Json& map, std::string_view key, std::string_view what);
std::optional<std::int64_t> optionalInteger(const Json& map, std::string_view key, std::string_view what);

// Any JSON number.
std::optional<double> optionalNumber(const Json& map, std::string_view key, std::string_view what);

std::optional<bool> optionalBool(const Json& map, std::string_view key, std::string_view what);

// The list under the key, or null when it is absent.
const Json* optionalList(const Json& map, std::string_view key, std::string_view what);

// The value under the key, or null when it is absent (of any type).
const Json* find(const Json& map, std::string_view key);

} // namespace vensara::json
