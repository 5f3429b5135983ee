#include "text_cues.h"

#include "rounding.h"

#include <algorithm>

namespace vensara {
namespace {

constexpr Ms kShownAtLeastMs = 1800;

Ms endOf(const Cue& line) {
    return saturatingAdd(line.timeMs(), line.durationMs());
}

// A line starts no earlier than the end of the line before it.
Ms effectiveStart(std::span<const Cue> lines, std::size_t i) {
    return i == 0 ? lines[0].timeMs() : std::max(lines[i].timeMs(), endOf(lines[i - 1]));
}

} // namespace

std::vector<Cue> textCues(const CueList& cues, EventKind kind) {
    std::vector<Cue> lines;
    for (const auto& cue : cues) {
        if (cue.kind() == kind) {
            lines.push_back(cue);
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Cue& a, const Cue& b) { return a.timeMs() < b.timeMs(); });
    return lines;
}

std::ptrdiff_t textIndexAt(std::span<const Cue> lines, Ms t) {
    // Effective starts need not ascend (a long line holds back several that follow it), so every line is
    // looked at.
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (effectiveStart(lines, i) <= t) {
            found = static_cast<std::ptrdiff_t>(i);
        }
    }
    return found;
}

bool textSounding(std::span<const Cue> lines, Ms t) {
    const std::ptrdiff_t found = textIndexAt(lines, t);
    if (found < 0) {
        return false;
    }
    // No cap at the next line's start is needed: from there on that line is the one in force.
    const Cue& line = lines[static_cast<std::size_t>(found)];
    return t < std::max(endOf(line), saturatingAdd(line.timeMs(), kShownAtLeastMs));
}

} // namespace vensara
