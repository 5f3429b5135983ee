/*
 * Turns cues and the state of the gesture under way into scene items, appended to lists the caller
 * owns and orders. Event cues pass through stackEvents first, which gives each its row, the size
 * of its stack and the time of its successor in that row; addEventPills then turns those into
 * rectangles, colours and label room. Markers share the same time ordering, and their place in it
 * is their number. addEdgeStrips and addSectionMarks read blocks already in the list, so they must
 * run after those are added. Items keep pointers to cues, not copies, so the cues must outlive
 * them.
 */
#include "cue_marks.h"

#include "block_drag.h"

#include "text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vensara {

namespace {

constexpr double kPillTopMargin = 5;
// Half of what the 30 px row pitch leaves over around a 24 px pill, so that a pill sits centred in
// its row.
constexpr double kPillRowInset = 3;
constexpr double kSectionNumberInset = 6;
constexpr double kSectionNumberSide = 18;
constexpr std::uint32_t kNone = UINT32_MAX;
// The number of descents up to which runs are merged: eight descents make nine runs, and a ninth
// descent leads to a full sort.
constexpr std::size_t kMergedRuns = 8;

// Only the bytes a to z change; other bytes, those of multi-byte characters among them, pass
// through as they are.
std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return out;
}

bool clickOn(const Cue& cue) {
    return cue.on().value_or(true);
}

// The label a pill's kind gives it, when the kind has one.
std::optional<std::string> automaticLabel(const Cue& cue) {
    switch (cue.kind()) {
    case EventKind::tempo:
        if (cue.tempo()) {
            return std::to_string(*cue.tempo()) + " BPM";
        }
        // Without a value there is no number to show, and eventPillLabel falls back to the name or
        // the kind's default name.
        return std::nullopt;
    case EventKind::countIn:
        return upper(label(cue.count().value_or(CountIn::four)));
    case EventKind::metronome:
        return clickOn(cue) ? "CLICK ON" : "CLICK OFF";
    default:
        return std::nullopt;
    }
}

bool lessById(const Cue& a, const Cue& b) {
    return text::lessUtf16(a.id(), b.id());
}

// A position into a list of cues with its cue's time, so that sorting by time reads the times in place.
struct TimeKey {
    Ms timeMs;
    std::uint32_t index;
};

// The positions of `items` by their cues' times, those of one time by id.
template <typename Item, typename CueOf>
std::vector<TimeKey> timeOrder(const std::vector<Item>& items, CueOf cueOf) {
    std::vector<TimeKey> keys(items.size());
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
        keys[k] = {cueOf(items[k])->timeMs(), k};
    }
    // The id breaks ties, so the rows of events at one time do not depend on where the cues stand
    // in the list.
    const auto less = [&](const TimeKey& a, const TimeKey& b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs
                                    : lessById(*cueOf(items[a.index]), *cueOf(items[b.index]));
    };
    // Cues mostly come in time order already: a few sorted runs are merged instead of sorting afresh.
    std::vector<std::size_t> runStarts;
    // Each descent starts a new run: the times 10, 20, 5, 30 have one at position 2, giving the
    // runs 10, 20 and 5, 30. The scan stops as soon as there are too many to merge.
    for (std::size_t k = 1; k < keys.size() && runStarts.size() <= kMergedRuns; ++k) {
        if (less(keys[k], keys[k - 1])) {
            runStarts.push_back(k);
        }
    }
    if (runStarts.size() > kMergedRuns) {
        std::sort(keys.begin(), keys.end(), less);
        return keys;
    }
    // The end closes the last run. With it the example holds 2 and 4, and the loop merges [0, 2)
    // with [2, 4). A list already in order, or an empty one, leaves a single entry and nothing to
    // merge.
    runStarts.push_back(keys.size());
    for (std::size_t r = 0; r + 1 < runStarts.size(); ++r) {
        std::inplace_merge(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(runStarts[r]),
                           keys.begin() + static_cast<std::ptrdiff_t>(runStarts[r + 1]), less);
    }
    return keys;
}

} // namespace

std::uint32_t eventColour(EventKind kind, std::uint32_t eventsColour) {
    switch (kind) {
    case EventKind::tempo:
        return kTempoColour;
    case EventKind::countIn:
        return kCountInColour;
    case EventKind::metronome:
        return kClickColour;
    default:
        return eventsColour;
    }
}

// eventPillLabel compares names with these texts, so changing one also changes which cue names
// give way to the automatic label. The view refers to string literals and stays valid after the
// cue is gone.
std::string_view eventDefaultName(const Cue& cue) {
    switch (cue.kind()) {
    case EventKind::tempo:
        return "Tempo change";
    case EventKind::countIn:
        return "Count in";
    case EventKind::metronome:
        return clickOn(cue) ? "Click on" : "Click off";
    default:
        return "MIDI event";
    }
}

std::string eventPillLabel(const Cue& cue) {
    // Most names have no space at either end; only those are trimmed (a copy) before the comparison.
    const std::string& raw = cue.name();
    // Bytes from 0x80 up belong to multi-byte characters, which this quick check cannot judge, so
    // they too go the slower way through trimming.
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80;
    };
    const std::string name =
        !raw.empty() && plain(raw.front()) && plain(raw.back()) ? raw : text::trimmed(raw);
    // The trimmed name serves the comparison only; the pill shows the name with its spaces.
    if (!name.empty() && name != eventDefaultName(cue)) {
        return raw;
    }
    if (auto automatic = automaticLabel(cue)) {
        return *automatic;
    }
    // A blank name would leave an empty pill: the kind's messages or default name read instead.
    if (name.empty()) {
        return isMidi(cue.kind()) ? cue.midiSummary() : std::string(eventDefaultName(cue));
    }
    // Reached when the name is the kind's default and the kind has no label of its own, such as
    // "Tempo change" on a cue without a tempo.
    return raw;
}

std::string markerLabel(const Cue& marker, int position, JumpTarget target) {
    if (target == JumpTarget::sections) {
        return marker.name();
    }
    return std::to_string(position) + ". " + marker.name();
}

std::vector<StackedEvent> stackEvents(const CueList& cues) {
    std::vector<StackedEvent> out;
    for (const Cue& cue : cues) {
        if (isEvent(cue.kind())) {
            out.push_back({&cue});
        }
    }
    stackEvents(out);
    return out;
}

// Walks the events in time order, one group of equal times after another. A at 0 and B at 0 take
// rows 0 and 1, C at 1000 takes row 0, D and E at 2000 take rows 0 and 1. A's next is then 1000,
// but B's is 2000, as C leaves row 1 free. The last event of a row gets no next time, so that
// field must come in empty.
void stackEvents(std::vector<StackedEvent>& out) {
    // Sorted positions into `out`, so that the rows are found without disturbing the list order.
    const std::vector<TimeKey> byTime = timeOrder(out, [](const StackedEvent& e) { return e.cue; });
    std::vector<std::uint32_t> lastOfRow; // positions into `out`
    for (std::size_t i = 0; i < byTime.size();) {
        std::size_t j = i;
        while (j < byTime.size() && byTime[j].timeMs == byTime[i].timeMs) {
            ++j;
        }
        // Grows to the tallest stack so far and does not shrink, so that a row skipped by smaller
        // groups still remembers its last event.
        lastOfRow.resize(std::max(lastOfRow.size(), j - i), kNone);
        for (std::size_t k = i; k < j; ++k) {
            const std::uint32_t index = byTime[k].index;
            out[index].row = static_cast<int>(k - i);
            out[index].count = static_cast<int>(j - i);
            if (lastOfRow[k - i] != kNone) {
                out[lastOfRow[k - i]].nextInRowMs = byTime[k].timeMs;
            }
            lastOfRow[k - i] = index;
        }
        i = j;
    }
}

SceneRect eventPillRect(const StackedEvent& event, double x, double laneTop, double laneHeight,
                        double labelWidth) {
    // The stack is centred in the lane, but starts no higher than the top margin. Two events in a
    // lane 100 px high leave (100 - 60) / 2 = 20, so the pills start 23 and 53 px below its top.
    // In a lane of 60 px the margin of 5 applies, giving 8 and 38, and the second pill reaches
    // past the lane's bottom.
    const double stack = static_cast<double>(event.count) * kEventRowPitch;
    const double top = laneTop + std::max((laneHeight - stack) / 2, kPillTopMargin) + kPillRowInset +
                       static_cast<double>(event.row) * kEventRowPitch;
    const double width =
        2 * kPillInset + kDiamondSide + kPillGap + std::clamp(labelWidth, 0.0, kPillLabelMax);
    // Shifts left by the inset and half the diamond, 13.875 px, whatever the label's width.
    // addEventPills relies on this constant shift when it works out the label room.
    return {x - (kPillInset + kDiamondSide / 2), top, width, kPillHeight};
}

SceneRect markerRect(double x, double labelWidth) {
    // The box is 25.75 px square and centred on the marker's time; the label only adds width to
    // its right.
    const double box = 2 * kMarkerSpace + kDiamondSide;
    return {x - box / 2, kMarkersTop, box + kMarkerGap + std::clamp(labelWidth, 0.0, kMarkerLabelMax), box};
}

std::optional<SceneRect> recordingPreviewRect(const LaneLayout& layout,
                                              const std::optional<std::string>& recordingLaneId,
                                              std::optional<Ms> takeStartMs, Ms takeElapsedMs, Ms lengthMs,
                                              double contentWidth) {
    if (!takeStartMs) {
        return std::nullopt;
    }
    const LaneRow* row = layout.rowOf(recordingLaneId.value_or("audio"));
    if (!row) {
        row = layout.rowOf("audio");
    }
    if (!row) {
        return std::nullopt;
    }
    const double x = xOfTime(*takeStartMs, lengthMs, contentWidth);
    // The elapsed time is scaled like a time counted from zero, which makes its x a width. The
    // minimum of 1 px keeps a take that has just begun visible.
    const double width = std::max(xOfTime(takeElapsedMs, lengthMs, contentWidth), 1.0);
    return SceneRect{x, row->top, width, row->lane.collapsed ? kCompactHeight : row->height};
}

std::string recordingPreviewText(Ms takeElapsedMs) {
    // Rounds to the nearest tenth before splitting, so that the carry reaches the seconds: 59960
    // ms becomes 600 tenths and reads "60.0 s", not "59.10 s". A negative time reads "0.0 s".
    const Ms tenths = (std::max<Ms>(takeElapsedMs, 0) + 50) / 100;
    return "Recording\n" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

void addEdgeStrips(std::vector<SceneItem>& items, const CueMarkInputs& in) {
    // The block must be the last item when this is called; an empty list is not allowed.
    const SceneItem& block = items.back();
    if (!resizable(block.cue->kind())) {
        return;
    }
    const bool beingResized = in.resizing && in.draggedCueId == block.cue->id();
    if (block.rect.width < kEdgeStripsFrom && !beingResized) {
        return;
    }
    // Copied because the first push_back may move the list's storage and leave the reference to
    // the block dangling.
    const SceneRect r = block.rect;
    const Cue* cue = block.cue;
    items.push_back(
        {.kind = SceneItemKind::startEdge, .rect = {r.x, r.y, kEdgeStripWidth, r.height}, .cue = cue});
    // Comes after the start strip and so lies above it. On a block resized down to 10 px the
    // strips cover 0 to 7 and 3 to 10, and the end edge takes the pointer where they overlap.
    items.push_back({.kind = SceneItemKind::endEdge,
                     .rect = {r.right() - kEdgeStripWidth, r.y, kEdgeStripWidth, r.height},
                     .cue = cue});
}

void addSectionMarks(std::vector<SceneItem>& header, const CueMarkInputs& in) {
    if (in.jumpTarget == JumpTarget::sections) {
        // Sections are numbered by time, those of one time in list order, which is the blocks' order.
        std::vector<std::uint32_t> byTime;
        for (std::uint32_t i = 0; i < header.size(); ++i) {
            if (header[i].kind == SceneItemKind::sectionBlock) {
                byTime.push_back(i);
            }
        }
        // Sorts positions and leaves the items in place, since their order is the stacking order.
        // Blocks at 8000, 0 and 4000 ms get the numbers 3, 1 and 2.
        std::stable_sort(byTime.begin(), byTime.end(), [&](std::uint32_t a, std::uint32_t b) {
            return header[a].cue->timeMs() < header[b].cue->timeMs();
        });
        for (std::size_t k = 0; k < byTime.size(); ++k) {
            header[byTime[k]].number = static_cast<int>(k + 1);
        }
        // The count is fixed before the loop, as the loop itself appends to the list.
        const std::size_t blocks = header.size();
        for (std::size_t i = 0; i < blocks; ++i) {
            const SceneItem& item = header[i];
            if (item.kind != SceneItemKind::sectionBlock) {
                continue;
            }
            // The number is the part's jump key: it stands inside every block, beside its name, and a block
            // too narrow for its circle cuts it at its right edge.
            const double left = item.rect.x + kSectionNumberInset;
            // A block 15 px wide has 9 px left after the inset, so half of the 18 px circle shows.
            // Below 6 px the width is clamped to 0, and the item is still added.
            const SceneRect r{left, item.rect.y + (item.rect.height - kSectionNumberSide) / 2,
                              std::clamp(item.rect.right() - left, 0.0, kSectionNumberSide),
                              kSectionNumberSide};
            header.push_back({.kind = SceneItemKind::sectionNumber,
                              .rect = r,
                              .cue = header[i].cue,
                              .colour = header[i].colour,
                              .number = header[i].number});
        }
    }
    // The cut line does not depend on the jump target, so this part also runs when no numbers were
    // added.
    if (!in.cutting || !in.hoveredCueId || !in.hoverX) {
        return;
    }
    for (const SceneItem& item : header) {
        // The kind must be checked before the id: other items carry no cue, and a section's number
        // shares the cue of its block.
        if (item.kind == SceneItemKind::sectionBlock && item.cue->id() == *in.hoveredCueId) {
            const double x = item.rect.x + std::clamp(*in.hoverX, 0.0, item.rect.width);
            header.push_back({.kind = SceneItemKind::cutLine, .rect = {x, item.rect.y, 1, item.rect.height}});
            // Returning at once is required, since the push_back may have invalidated the loop's
            // iterators.
            return;
        }
    }
}

void addMarkers(std::vector<SceneItem>& header, const std::vector<const Cue*>& markers,
                const std::optional<std::string>& selectedCueId, Ms lengthMs, double contentWidth,
                const CueMarkInputs& in) {
    const std::vector<TimeKey> byTime = timeOrder(markers, [](const Cue* cue) { return cue; });
    // The playhead's two pieces follow the markers.
    header.reserve(header.size() + markers.size() + 2);
    int position = 0;
    // Marks where the markers begin, so that the label room below is not set on the section items
    // before them.
    const std::size_t first = header.size();
    for (const TimeKey& key : byTime) {
        const Cue* marker = markers[key.index];
        ++position;
        const double labelWidth =
            in.markerLabelWidth ? in.markerLabelWidth(markerLabel(*marker, position, in.jumpTarget)) : 0;
        header.push_back({.kind = SceneItemKind::marker,
                          .rect = markerRect(xOfTime(key.timeMs, lengthMs, contentWidth), labelWidth),
                          .cue = marker,
                          .colour = kMarkerColour,
                          .selected = selectedCueId == marker->id(),
                          .number = position});
    }
    // Marker boxes are equally wide, so the distance between left edges is the distance between
    // times: markers at x 100 and 130 leave the first 30 px, and two at one time leave it none.
    // The last marker keeps its unlimited room.
    for (std::size_t k = first; k + 1 < header.size(); ++k) {
        header[k].labelRoom = static_cast<float>(header[k + 1].rect.x - header[k].rect.x);
    }
}

void addEventPills(std::vector<SceneItem>& lanes, const std::vector<StackedEvent>& events,
                   const LaneLayout& layout, const std::optional<std::string>& selectedCueId,
                   std::uint32_t eventsColour, Ms lengthMs, double contentWidth, const CueMarkInputs& in) {
    const LaneRow* row = layout.rowOf("events");
    // Without a row for the events lane the pills move to the topmost visible row; with no rows at
    // all there is nowhere to put them.
    if (!row && !layout.rows().empty()) {
        row = &layout.rows().front();
    }
    if (!row) {
        return;
    }
    // The playhead's column follows the pills.
    lanes.reserve(lanes.size() + events.size() + 1);
    for (const StackedEvent& event : events) {
        const double labelWidth = in.pillLabelWidth ? in.pillLabelWidth(eventPillLabel(*event.cue)) : 0;
        const double x = xOfTime(event.cue->timeMs(), lengthMs, contentWidth);
        SceneItem& pill =
            lanes.emplace_back(SceneItem{.kind = SceneItemKind::eventPill,
                                         .rect = eventPillRect(event, x, row->top, row->height, labelWidth),
                                         .cue = event.cue,
                                         .colour = eventColour(event.cue->kind(), eventsColour),
                                         .selected = selectedCueId == event.cue->id()});
        // The events come in list order, so the next pill in the vector need not be the next in
        // the row; the time found by stackEvents is used instead. The last pill of a row keeps its
        // unlimited room.
        if (event.nextInRowMs) {
            pill.labelRoom = static_cast<float>(xOfTime(*event.nextInRowMs, lengthMs, contentWidth) - x);
        }
    }
}

void addRecordingPreview(std::vector<SceneItem>& lanes, const LaneLayout& layout, Ms lengthMs,
                         double contentWidth, const CueMarkInputs& in) {
    if (const auto rect = recordingPreviewRect(layout, in.recordingLaneId, in.takeStartMs, in.takeElapsedMs,
                                               lengthMs, contentWidth)) {
        // The preview belongs to no cue yet, so its cue pointer stays null.
        lanes.push_back({.kind = SceneItemKind::recordingPreview, .rect = *rect, .colour = kMarkerColour});
    }
}

} // namespace vensara
