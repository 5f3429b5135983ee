// Typed reads of an action request's keys. A missing key, or one of the wrong kind, is an ArgumentError that
// names the key and the action.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <string>

namespace vensara::audio_request {

// The value of the key; none when it is missing or null.
std::optional<QVariant> find(const QVariantMap& request, const char* key);

// The request's "action" text; none when it has none.
std::optional<std::string> actionOf(const QVariantMap& request);

std::optional<double> asNumber(const QVariant& value);

double number(const QVariantMap& request, const char* action, const char* key);
std::optional<double> optionalNumber(const QVariantMap& request, const char* action, const char* key);
int integer(const QVariantMap& request, const char* action, const char* key);
// A number cut towards zero to a whole number.
std::int64_t wholeNumber(const QVariantMap& request, const char* action, const char* key);
std::string text(const QVariantMap& request, const char* action, const char* key);
std::optional<std::string> optionalText(const QVariantMap& request, const char* action, const char* key);
QVariantMap map(const QVariantMap& request, const char* action, const char* key);
QVariantList list(const QVariantMap& request, const char* action, const char* key);
// The engine's name of a device: "default" (the system default) is the empty text.
inline std::string nativeDeviceId(const std::string& id) {
    return id == "default" ? std::string() : id;
}

// True only for the flag true: any other value, a text "true" included, is false.
bool isTrue(const QVariantMap& request, const char* key);

} // namespace vensara::audio_request
