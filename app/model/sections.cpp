/*
 * Keeps a song's sections in order within the cue list and finds the points to jump to. The
 * editing functions first gather the sections in time order, work out new times and spans, and
 * then write them back, leaving other cues alone. `tidySections` and `splitSection` write by
 * position in the cue list, while `boundaryMoved` matches by id. The lists are immutable, so each
 * edit gives a new list, or the one passed in when there is nothing to do.
 */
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

// The index counts every cue, not just sections, so it can be handed to `set`, `insert` and
// `erase` of the full list. The stable sort leaves sections with equal times in list order.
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

// The sum saturates, so a huge span cannot overflow.
Ms endOf(const Cue& cue) {
    return saturatingAdd(cue.timeMs(), cue.spanMs());
}

} // namespace

std::string_view label(JumpTarget target) {
    return target == JumpTarget::markers ? "Markers" : "Sections";
}

std::string_view jumpTargetName(JumpTarget target) {
    return target == JumpTarget::markers ? "markers" : "sections";
}

JumpTarget readJumpTarget(std::optional<std::string_view> text) {
    // An absent text compares unequal to the name, so it reads as sections, as does any unknown
    // word.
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

// Lays the sections end to end from 0 to `length`, using their old times only for the order. With
// length 10000 and `kMinSectionMs` at most 3000, sections at 500 (span 4000) and 6000 (span 3000)
// become 0 to 4000 and 4000 to 10000.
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
        // Once no more than the minimum is left, the remaining sections are dropped. The first is
        // laid whatever the length, so `laid.back()` below is valid.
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
    // The last laid section takes up the difference, so the sections end at `length` unless the
    // minimum span forces them past it.
    if (start != length) {
        laid.back().span = std::max(length - laid.back().time, kMinSectionMs);
    }

    // Only sections that moved or changed length are replaced, so tidy sections give back the very same list.
    CueList result = cues;
    // Replacing does not shift any entry, so the stored indexes still hold here; the erasures have
    // to come afterwards.
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const Cue& original = sections[i].cue;
        if (laid[i].time != original.timeMs() || laid[i].span != original.spanMs()) {
            result = result.set(sections[i].index, original.at(laid[i].time).withSpan(laid[i].span));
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
    // A section includes its start but not its end, so a time on a shared boundary belongs to the
    // later section.
    const auto containing = std::find_if(sections.begin(), sections.end(), [t](const IndexedSection& s) {
        return s.cue.timeMs() <= t && t < endOf(s.cue);
    });
    // A time in no section falls back to the first section if it lies before the last one's start,
    // otherwise to the last.
    const IndexedSection& cut = containing != sections.end()       ? *containing
                                : t < sections.back().cue.timeMs() ? sections.front()
                                                                   : sections.back();

    const Ms time = cut.cue.timeMs();
    const Ms span = cut.cue.spanMs();
    // The cut stays a tenth of the span, or the minimum if larger, away from both ends. With time
    // 0, span 30000 and a minimum of at most 3000, a cut asked for at 1000 lands at 3000 and
    // leaves spans of 3000 and 27000. A span below two margins is not split, which also keeps the
    // clamp's bounds in order.
    const Ms margin = std::max(span / 10, kMinSectionMs);
    if (span < 2 * margin) {
        return cues;
    }
    const Ms at = std::clamp(t, saturatingAdd(time, margin), saturatingAdd(time, span - margin));
    // The number comes from the count of sections, not the position: splitting the first of two
    // puts "Section 3" between them.
    Cue second = newSection(std::move(id), "Section " + std::to_string(sections.size() + 1), at,
                            saturatingAdd(time, span) - at);
    return cues.set(cut.index, cut.cue.withSpan(at - time)).insert(cut.index + 1, std::move(second));
}

// `section` must carry its old time, since comparing it with `newTime` tells which edge moved. The
// caller keeps the new boundary inside the neighbour, and when the start moves also picks
// `newLength` so that the end stays put, because only one neighbour is adjusted.
CueList boundaryMoved(const CueList& cues, const Cue& section, Ms newTime, Ms newLength) {
    const Cue replacement = section.at(newTime).withSpan(newLength);
    const auto sections = sectionsOf(cues);
    const auto self =
        std::find_if(sections.begin(), sections.end(), [&](const Cue& s) { return s.id() == section.id(); });

    // The neighbour on the moved edge, in its new place; it keeps its id.
    std::optional<Cue> neighbour;
    if (self != sections.end()) {
        if (newTime == section.timeMs()) {
            if (std::next(self) != sections.end()) {
                const Cue& next = *std::next(self);
                const Ms start = saturatingAdd(newTime, newLength);
                // The next section keeps its end: if it ran from 10000 to 15000 and now starts at
                // 12000, its span becomes 3000.
                neighbour = next.at(start).withSpan(endOf(next) - start);
            }
        } else if (self != sections.begin()) {
            const Cue& previous = *std::prev(self);
            neighbour = previous.withSpan(newTime - previous.timeMs());
        }
    }
    return cues.map([&](const Cue& cue) {
        if (cue.id() == section.id()) {
            return replacement;
        }
        if (neighbour && cue.id() == neighbour->id()) {
            return *neighbour;
        }
        return cue;
    });
}

// A section already shorter than 1000 gives its own span: 400 stays 400, while 5000 gives 1000.
Ms sectionFloor(const Cue& section) {
    return std::min<Ms>(section.spanMs(), 1000);
}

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
        // std::sort is not stable, so the id settles the order of markers at the same time.
        return text::lessUtf16(a.id(), b.id());
    });
    return markers;
}

} // namespace vensara
