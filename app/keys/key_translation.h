#pragma once

#include "logical_key.h"

#include <optional>

class QKeyEvent;

namespace vensara {

// The key event as the stored shortcuts name keys: a printable key by its lower-case code point, whatever
// Shift and Caps Lock make it type, and a digit of the main row by its digit under Shift too; the numeric pad
// in a plane of its own; every other key by its logical id (`keys`). None for a key without a logical id, for
// an event that is not a key press or release, and for the releases that auto-repeat puts between repeats.
std::optional<LogicalKeyEvent> logicalKeyEvent(const QKeyEvent& event);

} // namespace vensara
