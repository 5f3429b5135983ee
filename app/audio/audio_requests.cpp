/*
 * Every keyed read starts at find, which makes a missing key and a null value look alike. The
 * readers then test the type the QVariant holds before converting, since Qt's own conversions
 * would accept far more, such as the text "5" as a number. The optional forms give none only for
 * an absent key and throw for a wrong type; number and text build on them and throw for absence
 * too. Nothing is kept between calls, so reads can come in any order.
 */
#include "audio_requests.h"

#include "errors.h"

#include <cmath>

namespace vensara::audio_request {
namespace {

// Must not return: callers dereference their optional right after the check that leads here.
[[noreturn]] void wrongKind(const char* action, const char* key, const char* kind) {
    throw ArgumentError(std::string("\"") + key + "\" of \"" + action + "\" must be " + kind);
}

} // namespace

std::optional<QVariant> find(const QVariantMap& request, const char* key) {
    const auto found = request.constFind(QString::fromUtf8(key));
    if (found == request.constEnd() || !found->isValid() || found->isNull()) {
        return std::nullopt;
    }
    return *found;
}

// An action that is not text gives none, just like a missing one, so the caller cannot tell the
// two apart.
std::optional<std::string> actionOf(const QVariantMap& request) {
    const std::optional<QVariant> action = find(request, "action");
    if (!action || action->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return action->toString().toStdString();
}

std::optional<double> asNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 comes out as
        // 9007199254740992. NaN and infinity pass through here.
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<double> optionalNumber(const QVariantMap& request, const char* action, const char* key) {
    const std::optional<QVariant> value = find(request, key);
    if (!value) {
        return std::nullopt;
    }
    const std::optional<double> read = asNumber(*value);
    if (!read) {
        wrongKind(action, key, "a number");
    }
    return read;
}

double number(const QVariantMap& request, const char* action, const char* key) {
    const std::optional<double> read = optionalNumber(request, action, key);
    if (!read) {
        wrongKind(action, key, "a number");
    }
    return *read;
}

int integer(const QVariantMap& request, const char* action, const char* key) {
    const std::optional<QVariant> value = find(request, key);
    const int type = value ? value->typeId() : QMetaType::UnknownType;
    // A missing key has UnknownType and fails here too, so the value is present below. A double is
    // refused even when whole: 3.0 throws here, while wholeNumber takes it.
    if (type != QMetaType::Int && type != QMetaType::UInt && type != QMetaType::LongLong &&
        type != QMetaType::ULongLong) {
        wrongKind(action, key, "a whole number");
    }
    bool fits = false;
    const int read = value->toInt(&fits);
    if (!fits) {
        wrongKind(action, key, "a whole number");
    }
    return read;
}

std::int64_t wholeNumber(const QVariantMap& request, const char* action, const char* key) {
    const double read = std::trunc(number(request, action, key));
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!std::isfinite(read) || read >= 9223372036854775808.0 || read < -9223372036854775808.0) {
        wrongKind(action, key, "a whole number");
    }
    // The range test must come first, because casting a double that does not fit is undefined
    // behaviour. The lowest value, -2^63, does fit and passes.
    return static_cast<std::int64_t>(read);
}

std::optional<std::string> optionalText(const QVariantMap& request, const char* action, const char* key) {
    const std::optional<QVariant> value = find(request, key);
    if (!value) {
        return std::nullopt;
    }
    if (value->typeId() != QMetaType::QString) {
        wrongKind(action, key, "a text");
    }
    return value->toString().toStdString();
}

// An empty text counts as present and is returned.
std::string text(const QVariantMap& request, const char* action, const char* key) {
    std::optional<std::string> read = optionalText(request, action, key);
    if (!read) {
        wrongKind(action, key, "a text");
    }
    return std::move(*read);
}

QVariantMap map(const QVariantMap& request, const char* action, const char* key) {
    const std::optional<QVariant> value = find(request, key);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        wrongKind(action, key, "a map");
    }
    return value->toMap();
}

QVariantList list(const QVariantMap& request, const char* action, const char* key) {
    const std::optional<QVariant> value = find(request, key);
    // A QStringList is refused, although toList could convert it.
    if (!value || value->typeId() != QMetaType::QVariantList) {
        wrongKind(action, key, "a list");
    }
    return value->toList();
}

// Never throws, so a flag of the wrong type, such as the number 1, reads as unset.
bool isTrue(const QVariantMap& request, const char* key) {
    const std::optional<QVariant> value = find(request, key);
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

} // namespace vensara::audio_request
