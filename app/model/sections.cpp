#include "sections.h"

#include "rounding.h"
#include "text.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

namespace vensara {
namespace {

// A section and where it stands in the cue list, so that replacements land on that very entry even when two
// cues share an id.
struct IndexedSection {
    std::size_t index;
    Cue cue;
};

std::vector<IndexedSection> indexedSections(const CueList& cues) {
    std::vector<IndexedSection> sections;
    std::size_t index = 0;
    for (const auto& cue : cues) {
        if (cue.kind() == EventKind::section) {
            sections.push_back({index, cue});
        }
        ++index;
    }
    std::stable_sort(sections.begin(), sections.end(), [](const IndexedSection& a, const IndexedSection& b) {
        return a.cue.timeMs() < b.cue.timeMs();
    });
    return sections;
}

Cue newSection(std::string id, std::string name, Ms time, Ms length) {
    CueData d;
    d.id = std::move(id);
    d.name = std::move(name);
    d.timeMs = time;
    d.channel = 1;
    d.number = 60;
    d.value = 100;
    d.kind = EventKind::section;
    d.durationMs = length;
    d.laneId = "sections";
    return Cue(std::move(d));
}

Ms endOf(const Cue& cue) { return saturatingAdd(cue.timeMs(), cue.spanMs()); }

} // namespace

std::string_view label(JumpTarget target) { return target == JumpTarget::markers ? "Markers" : "Sections"; }

std::string_view jumpTargetName(JumpTarget target) {
    return target == JumpTarget::markers ? "markers" : "sections";
}

JumpTarget readJumpTarget(std::optional<std::string_view> text) {
    return text == jumpTargetName(JumpTarget::markers) ? JumpTarget::markers : JumpTarget::sections;
}

std::vector<Cue> sectionsOf(const CueList& cues) {
    std::vector<Cue> sections;
    for (auto& entry : indexedSections(cues)) {
        sections.push_back(std::move(entry.cue));
    }
    return sections;
}

Cue wholeSong(Ms length, std::string id) {
    return newSection(std::move(id), "Section 1", 0, std::max(length, kMinSectionMs));
}

CueList tidySections(const CueList& cues, Ms length, std::string id) {
    const auto sections = indexedSections(cues);
    if (sections.empty()) {
        return cues.pushBack(wholeSong(length, std::move(id)));
    }

    struct Extent {
        Ms time;
        Ms span;
    };
    std::vector<Extent> laid;
    Ms start = 0;
    for (const auto& section : sections) {
        if (!laid.empty() && start >= length - kMinSectionMs) {
            break;
        }
        Ms span = section.cue.spanMs();
        if (saturatingAdd(start, span) > length) {
            span = length - start;
        }
        span = std::max(span, kMinSectionMs);
        laid.push_back({start, span});
        start += span;
    }
    if (start != length) {
        laid.back().span = std::max(length - laid.back().time, kMinSectionMs);
    }

    const auto moved = [&](std::size_t i) {
        return laid[i].time != sections[i].cue.timeMs() || laid[i].span != sections[i].cue.spanMs();
    };
    bool changed = laid.size() != sections.size();
    for (std::size_t i = 0; i < laid.size() && !changed; ++i) {
        changed = moved(i);
    }
    if (!changed) {
        return cues;
    }

    CueList result = cues;
    for (std::size_t i = 0; i < laid.size(); ++i) {
        if (moved(i)) {
            result = result.set(sections[i].index, sections[i].cue.at(laid[i].time).withSpan(laid[i].span));
        }
    }
    std::vector<std::size_t> dropped;
    for (std::size_t i = laid.size(); i < sections.size(); ++i) {
        dropped.push_back(sections[i].index);
    }
    // From the back, so that each erasure leaves the indexes still to come where they were.
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (const std::size_t index : dropped) {
        result = result.erase(index);
    }
    return result;
}

CueList splitSection(const CueList& cues, Ms t, std::string id) {
    const auto sections = indexedSections(cues);
    if (sections.empty()) {
        return cues;
    }
    const auto containing = std::find_if(sections.begin(), sections.end(), [t](const IndexedSection& s) {
        return s.cue.timeMs() <= t && t < endOf(s.cue);
    });
    const IndexedSection& cut = containing != sections.end() ? *containing
                                : t < sections.back().cue.timeMs() ? sections.front()
                                                                   : sections.back();

    const Ms time = cut.cue.timeMs();
    const Ms span = cut.cue.spanMs();
    const Ms margin = std::max(span / 10, kMinSectionMs);
    if (span < 2 * margin) {
        return cues;
    }
    const Ms at = std::clamp(t, saturatingAdd(time, margin), saturatingAdd(time, span - margin));
    Cue second = newSection(std::move(id), "Section " + std::to_string(sections.size() + 1), at,
                            saturatingAdd(time, span) - at);
    return cues.set(cut.index, cut.cue.withSpan(at - time)).insert(cut.index + 1, std::move(second));
}

CueList boundaryMoved(const CueList& cues, const Cue& section, Ms newTime, Ms newLength) {
    const Cue replacement = section.at(newTime).withSpan(newLength);
    const auto sections = sectionsOf(cues);
    const auto self = std::find_if(sections.begin(), sections.end(),
                                   [&](const Cue& s) { return s.id() == section.id(); });

    std::optional<Cue> neighbour;
    std::optional<Cue> neighbourReplacement;
    if (self != sections.end()) {
        if (newTime == section.timeMs()) {
            if (std::next(self) != sections.end()) {
                neighbour = *std::next(self);
                const Ms start = saturatingAdd(newTime, newLength);
                neighbourReplacement = neighbour->at(start).withSpan(endOf(*neighbour) - start);
            }
        } else if (self != sections.begin()) {
            neighbour = *std::prev(self);
            neighbourReplacement = neighbour->withSpan(newTime - neighbour->timeMs());
        }
    }
    return cues.map([&](const Cue& cue) {
        if (cue.id() == section.id()) {
            return replacement;
        }
        if (neighbour && cue.id() == neighbour->id()) {
            return *neighbourReplacement;
        }
        return cue;
    });
}

Ms sectionFloor(const Cue& section) { return std::min<Ms>(section.spanMs(), 1000); }

std::vector<Cue> jumpPoints(const CueList& cues, JumpTarget target) {
    if (target == JumpTarget::sections) {
        return sectionsOf(cues);
    }
    std::vector<Cue> markers;
    for (const auto& cue : cues) {
        if (cue.kind() == EventKind::note) {
            markers.push_back(cue);
        }
    }
    std::sort(markers.begin(), markers.end(), [](const Cue& a, const Cue& b) {
        if (a.timeMs() != b.timeMs()) {
            return a.timeMs() < b.timeMs();
        }
        return text::lessUtf16(a.id(), b.id());
    });
    return markers;
}

} // namespace vensara
