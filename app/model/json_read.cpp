/*
 * Reads typed values out of a decoded JSON object and reports a wrong shape as an ArgumentError
 * that names the key and its owner. The keyed readers go through find, which turns a missing key
 * and a null alike into a null pointer; the required forms then throw, while the optional ones
 * hand back nothing. A value that is present but of the wrong type throws in both forms, so
 * optional never means lenient.
 */
#include "json_read.h"

#include "errors.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace vensara::json {
namespace {

[[noreturn]] void wrongType(std::string_view key, std::string_view what, std::string_view type) {
    throw ArgumentError(std::string(what) + " \"" + std::string(key) + "\" must be " + std::string(type));
}

[[noreturn]] void missing(std::string_view key, std::string_view what) {
    throw ArgumentError(std::string(what) + " \"" + std::string(key) + "\" is missing");
}

// The library keeps signed and unsigned integers apart, and its parser stores non-negative ones as
// unsigned, so both forms are handled. A number written 4.0 is held as floating point and is
// refused as not an integer.
std::int64_t integerOf(const Json& value, std::string_view key, std::string_view what) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // The limit is checked before the cast, which could otherwise turn a large value negative:
        // 9223372036854775807 passes, 9223372036854775808 is out of range.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
        throw ArgumentError(std::string(what) + " \"" + std::string(key) + "\" is out of range");
    }
    wrongType(key, what, "an integer");
}

} // namespace

const Json* find(const Json& map, std::string_view key) {
    // On a value that is not an object the library's find returns end, so such a map reads as
    // having no keys; requireObject is what rejects it.
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        return nullptr;
    }
    // Points into the map itself, so it is usable only while the map lives and is not changed.
    return &*it;
}

const Json& requireObject(const Json& value, std::string_view what) {
    if (!value.is_object()) {
        throw ArgumentError(std::string(what) + " must be a JSON object");
    }
    return value;
}

std::string requireString(const Json& map, std::string_view key, std::string_view what) {
    if (auto value = optionalString(map, key, what)) {
        return std::move(*value);
    }
    missing(key, what);
}

std::optional<std::string> optionalString(const Json& map, std::string_view key, std::string_view what) {
    const Json* value = find(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(key, what, "a text");
    }
    return value->get<std::string>();
}

std::int64_t requireInteger(const Json& map, std::string_view key, std::string_view what) {
    const Json* value = find(map, key);
    if (!value) {
        missing(key, what);
    }
    return integerOf(*value, key, what);
}

std::optional<std::int64_t> optionalInteger(const Json& map, std::string_view key, std::string_view what) {
    const Json* value = find(map, key);
    if (!value) {
        return std::nullopt;
    }
    return integerOf(*value, key, what);
}

std::optional<double> optionalNumber(const Json& map, std::string_view key, std::string_view what) {
    const Json* value = find(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_number()) {
        wrongType(key, what, "a number");
    }
    return value->get<double>();
}

std::optional<bool> optionalBool(const Json& map, std::string_view key, std::string_view what) {
    const Json* value = find(map, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongType(key, what, "true or false");
    }
    return value->get<bool>();
}

const Json* optionalList(const Json& map, std::string_view key, std::string_view what) {
    const Json* value = find(map, key);
    if (value && !value->is_array()) {
        wrongType(key, what, "a list");
    }
    return value;
}

} // namespace vensara::json
