// Reading and writing the texts of the cue dialogs' fields: seconds with three decimals stored as whole
// milliseconds, whole numbers within bounds, and names.
#pragma once

#include "time_units.h"

#include <optional>
#include <string>
#include <string_view>

namespace vensara {

// "12.500": whole milliseconds as seconds with exactly three decimals.
std::string secondsText(Ms ms);

// The whole milliseconds that a seconds text stores: blanks around it are ignored, every "," reads as ".",
// and the rest must be a finite real number, which is rounded half away from zero to whole milliseconds.
std::optional<Ms> readSecondsAsMs(std::string_view text);

// Whether the seconds text stores a time from lowMs to highMs inclusive. The stored (rounded) value is
// compared, so that the exact upper bound is accepted however the real number rounds.
bool secondsWithin(std::string_view text, Ms lowMs, Ms highMs);

// A real number with at least one decimal: 60.0, 61.234, 0.1.
std::string realText(double value);
// Milliseconds as such a number of seconds: 60000 gives 60.0.
std::string secondsReal(Ms ms);

// Milliseconds as seconds with one decimal, rounded: 2450 gives 2.5.
std::string secondsOneDecimal(Ms ms);

// The message when the text is blank; none when it holds more than blanks.
std::optional<std::string> unlessFilled(std::string_view text, const char* message);
// The message when the text is longer than a field's limit, which counts UTF-16 code units as the text
// fields do; none when it fits.
std::optional<std::string> pastLimit(std::string_view text, int maxLength);
// The blank text's message, else the message of a text past the limit.
std::optional<std::string> filledWithin(std::string_view text, int maxLength, const char* blankMessage);

// The text without blanks around it as a whole number from low to high inclusive; none otherwise.
std::optional<int> readWholeNumber(std::string_view text, int low, int high);
// "1 to 16": the message of a whole-number field.
std::string boundsMessage(int low, int high);

} // namespace vensara
