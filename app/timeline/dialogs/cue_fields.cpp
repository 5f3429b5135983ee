/*
 * Turns the text of a cue field into the value it stores and back, and words the messages for text
 * that does not fit. Bad input yields nothing rather than an exception. The functions share no
 * state, and secondsWithin reads through readSecondsAsMs, so that a range check and a later save
 * judge the same rounded value.
 */
#include "cue_fields.h"

#include "decimal.h"
#include "rounding.h"
#include "text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vensara {

std::string secondsText(Ms ms) {
    const bool negative = ms < 0;
    // Negated as unsigned, so that even the lowest Ms has a magnitude that fits.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    std::string fraction = std::to_string(magnitude % 1000);
    // For -1005 the remainder "5" becomes "005", giving "-1.005".
    fraction.insert(0, 3 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000) + "." + fraction;
}

std::optional<Ms> readSecondsAsMs(std::string_view text) {
    std::string number = text::trimmed(text);
    for (char& c : number) {
        if (c == ',') {
            c = '.';
        }
    }
    std::string_view digits = number;
    // std::from_chars takes a minus but no plus, so one plus is dropped; a second sign is refused,
    // or "+-5" would read as -5.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-') || digits.starts_with('+')) {
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    double seconds = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, seconds, std::chars_format::general);
    // Text left over, as in "12s", is refused, and so are "inf" and "nan", which from_chars
    // accepts.
    if (error != std::errc() || stop != end || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return roundHalfAwayFromZero(seconds * 1000);
}

bool secondsWithin(std::string_view text, Ms lowMs, Ms highMs) {
    const std::optional<Ms> ms = readSecondsAsMs(text);
    return ms && *ms >= lowMs && *ms <= highMs;
}

std::string realText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string out(buffer, error == std::errc() ? end : buffer);
    // 60 is written as "60" and gains ".0"; the "e" and "n" leave exponents, "inf" and "nan" as
    // they are.
    if (out.find_first_of(".en") == std::string::npos) {
        out += ".0";
    }
    return out;
}

std::string secondsReal(Ms ms) {
    return realText(static_cast<double>(ms) / 1000);
}

std::string secondsOneDecimal(Ms ms) {
    const Ms tenths = roundSaturated(static_cast<double>(ms) / 100);
    // The sign is handled apart because -5 / 10 is 0: -500 ms must give "-0.5".
    const Ms magnitude = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::optional<std::string> unlessFilled(std::string_view text, const char* message) {
    if (text::trimmed(text).empty()) {
        return message;
    }
    return std::nullopt;
}

std::optional<std::string> pastLimit(std::string_view text, int maxLength) {
    if (text::utf16Length(text) > static_cast<std::size_t>(maxLength)) {
        return "Use at most " + std::to_string(maxLength) + " characters";
    }
    return std::nullopt;
}

std::optional<std::string> filledWithin(std::string_view text, int maxLength, const char* blankMessage) {
    if (auto blank = unlessFilled(text, blankMessage)) {
        return blank;
    }
    return pastLimit(text, maxLength);
}

std::optional<int> readWholeNumber(std::string_view text, int low, int high) {
    const std::optional<std::int64_t> value = parseDecimal(text::trimmed(text));
    // Compared before narrowing to int, so a huge number is refused instead of wrapping.
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::string boundsMessage(int low, int high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

} // namespace vensara
