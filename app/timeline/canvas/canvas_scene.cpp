/*
 * Turns cues, lane layout and view state into two flat lists of items, one for the header band and
 * one for the lane content, where a later item lies above the earlier ones. The constructor walks
 * the cues once, placing sections and blocks at once and setting events and notes aside to be
 * added on top. Hit tests look for the topmost item in these same lists, and movePlayhead shifts
 * the playhead's items without a new build. Keys, labels and peaks are worked out from an item
 * when asked for.
 */
#include "canvas_scene.h"

#include "cue_form.h"
#include "cue_marks.h"
#include "scene_hit_index.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vensara {

// A long song's scene holds an item per cue: kept to a cache line, it costs little more than the cue's
// rectangle.
static_assert(sizeof(SceneItem) <= 64);

namespace {

constexpr double kUnspannedWidth = 180;
const SceneRect kHintRect{30, 30, 460, 48};

// Packs an opaque colour as 0xAARRGGBB. Each channel is clamped before it is scaled, so that a
// value out of range cannot spill into its neighbour's byte: 0.5 becomes 127.5 and rounds to 128,
// 1.2 becomes 255.
std::uint32_t argb(const Colour& c) {
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::round(std::clamp(v, 0.0, 1.0) * 255));
    };
    return 0xFF000000u | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

// The lane family whose colour a block takes, by its kind; none for kinds that are not blocks.
std::optional<std::size_t> familyIndex(EventKind kind) {
    // These numbers index familyColours in the CanvasScene constructor and must keep its order.
    switch (kind) {
    case EventKind::audio:
        return 0;
    case EventKind::backing:
        return 1;
    case EventKind::lyric:
        return 2;
    case EventKind::chord:
        return 3;
    default:
        return std::nullopt;
    }
}

const SceneItem* topmostAt(const std::vector<SceneItem>& items, double x, double y) {
    // The last item in the list lies on top, so the first hit from the back is the answer.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->ignoresPointer() && it->rect.contains(x, y)) {
            return &*it;
        }
    }
    return nullptr;
}

// The row that draws a block: its lane's row, else its family's (a hidden or missing sublane). A block's lane
// follows from its kind and stored lane id alone, so each pair is resolved once per build.
class RowFinder {
public:
    // Keeps a reference, so the layout has to outlive the finder.
    explicit RowFinder(const LaneLayout& layout)
        : m_layout(layout) {}

    struct Entry {
        std::string laneId;
        const LaneRow* row;
        bool compact; // the row is collapsed or a group lane
    };

    // The returned reference is good only until the next call: adding an entry may move the others
    // of its kind. Each kind has its own short list, searched from the front.
    const Entry& find(const Cue& cue) {
        std::vector<Entry>& entries = m_entries[static_cast<std::size_t>(cue.kind())];
        // Text lines stand in their family's lane whatever lane id they carry.
        const bool textLine = cue.kind() == EventKind::lyric || cue.kind() == EventKind::chord;
        if (textLine && !entries.empty()) {
            return entries.front();
        }
        for (const Entry& entry : entries) {
            if (entry.laneId == cue.laneId()) {
                return entry;
            }
        }
        const std::string id = laneOf(cue);
        const LaneRow* row = m_layout.rowOf(id);
        if (!row) {
            row = m_layout.rowOf(laneSection(id));
        }
        const bool compact = row && (row->lane.collapsed || isGroupLane(row->lane.id));
        // Stored under the cue's raw lane id, which the loop above compares, and not under the
        // resolved one. A null row is stored as well, so a hidden lane is not resolved again for
        // each of its cues.
        entries.push_back({cue.laneId(), row, compact});
        return entries.back();
    }

private:
    const LaneLayout& m_layout;
    std::array<std::vector<Entry>, kEventKindCount> m_entries;
};

} // namespace

// The names by which the gestures and find address an item. CanvasGestures parses them back into a
// target and a cue id, so a prefix changed here has to change there too. Blocks, sections and
// event pills can share "clip-" because a cue is drawn as only one of them.
std::string SceneItem::key() const {
    switch (kind) {
    case SceneItemKind::block:
    case SceneItemKind::sectionBlock:
    case SceneItemKind::eventPill:
        return "clip-" + cue->id();
    case SceneItemKind::startEdge:
        return "edge-start-" + cue->id();
    case SceneItemKind::endEdge:
        return "edge-end-" + cue->id();
    case SceneItemKind::marker:
        return "marker-" + cue->id();
    case SceneItemKind::sectionNumber:
        return "section-number-" + std::to_string(number);
    case SceneItemKind::cutLine:
        return "cut-line";
    case SceneItemKind::recordingPreview:
        return "recording-preview";
    case SceneItemKind::headerBackground:
        return "header";
    case SceneItemKind::rulerStrip:
        return "timeline-ruler";
    case SceneItemKind::playheadHeader:
        return "playhead-header";
    case SceneItemKind::playheadHandle:
        return "playhead-handle";
    case SceneItemKind::laneContent:
        return "lane-content";
    case SceneItemKind::emptyHint:
        return "empty-hint";
    case SceneItemKind::playheadLanes:
        return "playhead-lanes";
    }
    return {};
}

namespace {

// A block shows its clip from the offset for its span, when the clip's length is known.
std::optional<double> clipLength(const SceneItem& item) {
    // A length of 0 or less counts as unknown, which also keeps the fractions below from dividing
    // by zero.
    if (item.kind != SceneItemKind::block || !isClipKind(item.cue->kind()) ||
        item.cue->audioDurationMs() <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(item.cue->audioDurationMs());
}

} // namespace

// The share of the clip skipped before the block begins: an offset of 2000 ms in a 10000 ms clip
// gives 0.2. With no known length the fractions are 0 and 1, the whole clip.
double SceneItem::startFraction() const {
    const auto length = clipLength(*this);
    return length ? static_cast<double>(cue->offsetMs()) / *length : 0;
}

double SceneItem::endFraction() const {
    const auto length = clipLength(*this);
    // With that offset and a span of 5000 ms the block ends at 0.7. Nothing is clamped, so offset
    // and span together past the clip's length give more than 1.
    return length ? static_cast<double>(cue->offsetMs() + cue->spanMs()) / *length : 1;
}

// A cue without a span gets a fixed width at any zoom. Otherwise 10000 of 60000 ms on 600 px is
// 100 px, while 50 ms would be 0.5 px and is raised to 1 so that the block keeps a width to draw
// and hit.
double blockWidth(const Cue& cue, Ms lengthMs, double contentWidth) {
    const Ms span = cue.spanMs();
    if (span < 1) {
        return kUnspannedWidth;
    }
    return std::max(static_cast<double>(span) / static_cast<double>(std::max<Ms>(lengthMs, 1)) * contentWidth,
                    1.0);
}

// The order of the additions decides what covers what, so moving one changes both the picture and
// the hit tests. m_waveforms is only a pointer: the map it leads to has to outlive the scene.
CanvasScene::CanvasScene(const SceneInputs& in)
    : m_cues(in.cues)
    , m_waveforms(&in.waveforms)
    , m_jumpTarget(in.marks.jumpTarget)
    , m_takeElapsedMs(in.marks.takeElapsedMs)
    , m_contentWidth(in.contentWidth) {
    const std::array<std::uint32_t, 4> familyColours{
        argb(in.palette.of("audio")), argb(in.palette.of("backing")), argb(in.palette.of("lyrics")),
        argb(in.palette.of("chords"))};
    const std::uint32_t sectionColour = argb(in.palette.of("sections"));
    // Pixels per millisecond: 600 px for 60000 ms is 0.01, so a cue at 15000 ms stands at x 150.
    const double scale = in.contentWidth / static_cast<double>(std::max<Ms>(in.lengthMs, 1));
    const double playheadX = static_cast<double>(in.positionMs) * scale;
    const auto selected = [&](const Cue& cue) { return in.selectedCueId && cue.id() == *in.selectedCueId; };

    // Added first so that the background and the ruler lie beneath the sections, markers and
    // playhead.
    m_header.push_back(
        {.kind = SceneItemKind::headerBackground, .rect = {0, 0, in.contentWidth, kHeaderBandHeight}});
    m_header.push_back({.kind = SceneItemKind::rulerStrip, .rect = {0, 0, in.contentWidth, kRulerHeight}});

    m_lanes.reserve(m_cues.size() + 4);
    m_lanes.push_back(
        {.kind = SceneItemKind::laneContent, .rect = {0, 0, in.contentWidth, in.laneContentHeight}});
    RowFinder rows(in.layout);
    // Gathered on the one walk through the cues, which is what a build of a long song mostly costs.
    std::vector<StackedEvent> events;
    std::vector<const Cue*> markers;
    for (const Cue& cue : m_cues) {
        const EventKind kind = cue.kind();
        const auto family = familyIndex(kind);
        if (!family) {
            if (kind == EventKind::section) {
                m_header.push_back({.kind = SceneItemKind::sectionBlock,
                                    .rect = {static_cast<double>(cue.timeMs()) * scale, kPartsRowTop,
                                             blockWidth(cue, in.lengthMs, in.contentWidth), kPartsRowHeight},
                                    .cue = &cue,
                                    .colour = sectionColour,
                                    .selected = selected(cue)});
                // The call gets the list but no cue, so it has to follow directly on the block it
                // belongs to.
                addEdgeStrips(m_header, in.marks);
            } else if (kind == EventKind::note) {
                markers.push_back(&cue);
            } else if (isEvent(kind)) {
                events.push_back({&cue});
            }
            continue;
        }
        // A cue whose lane and family lane are both hidden has no row to stand in.
        const RowFinder::Entry& place = rows.find(cue);
        const LaneRow* row = place.row;
        if (!row) {
            continue;
        }
        const double width = blockWidth(cue, in.lengthMs, in.contentWidth);
        const double x = static_cast<double>(cue.timeMs()) * scale;
        // A compact block has a fixed height and is centred, with the row's spare height split
        // evenly above and below; any other block fills its row.
        m_lanes.push_back({.kind = SceneItemKind::block,
                           .rect = place.compact ? SceneRect{x, row->top + (row->height - kCompactHeight) / 2,
                                                             width, kCompactHeight}
                                                 : SceneRect{x, row->top, width, row->height},
                           .cue = &cue,
                           .colour = familyColours[*family],
                           .compact = place.compact,
                           .selected = selected(cue)});
        // Most blocks of a long song are too narrow for edge strips.
        if (width >= kEdgeStripsFrom || in.marks.resizing) {
            // During a resize narrow blocks come here as well, because the one being dragged may
            // have shrunk below kEdgeStripsFrom.
            addEdgeStrips(m_lanes, in.marks);
        }
    }
    addRecordingPreview(m_lanes, in.layout, in.lengthMs, in.contentWidth, in.marks);
    // A running take keeps the hint away although there is no cue yet.
    if (m_cues.empty() && !in.takeRunning) {
        m_lanes.push_back({.kind = SceneItemKind::emptyHint, .rect = kHintRect});
    }
    // Works out the stacking in the gathered list itself, so it has to run before the pills are
    // made from that list.
    stackEvents(events);
    addEventPills(m_lanes, events, in.layout, in.selectedCueId, argb(in.palette.of("events")), in.lengthMs,
                  in.contentWidth, in.marks);
    addSectionMarks(m_header, in.marks);
    addMarkers(m_header, markers, in.selectedCueId, in.lengthMs, in.contentWidth, in.marks);
    // The playhead's items come last in both lists and so lie above the rest.
    m_lanes.push_back({.kind = SceneItemKind::playheadLanes,
                       .rect = {playheadX - kPlayheadWidth / 2, 0, kPlayheadWidth, in.laneContentHeight}});
    m_header.push_back({.kind = SceneItemKind::playheadHeader,
                        .rect = {playheadX - kPlayheadWidth / 2, 0, kPlayheadWidth, kHeaderBandHeight}});
    // Same x and width as the header's line but only as tall as the ruler; this item, and not
    // playheadHeader, answers the horizontal drag in CanvasGestures.
    m_header.push_back({.kind = SceneItemKind::playheadHandle,
                        .rect = {playheadX - kPlayheadWidth / 2, 0, kPlayheadWidth, kRulerHeight}});
}

// Null when there is no waveform to draw: a compact block, a cue without an audio id, or an id not
// in the map. The result is borrowed from the map's entry and must not be kept beyond it.
const std::vector<float>* CanvasScene::peaksOf(const SceneItem& item) const {
    if (item.kind != SceneItemKind::block || item.compact || !item.cue->audioId() ||
        !isClipKind(item.cue->kind())) {
        return nullptr;
    }
    const auto found = m_waveforms->find(*item.cue->audioId());
    return found != m_waveforms->end() ? found->second.get() : nullptr;
}

// Made on request instead of being stored, since a string in each item would work against the size
// limit asserted above.
std::string CanvasScene::label(const SceneItem& item) const {
    switch (item.kind) {
    case SceneItemKind::eventPill:
        return eventPillLabel(*item.cue);
    case SceneItemKind::marker:
        return markerLabel(*item.cue, item.number, m_jumpTarget);
    case SceneItemKind::recordingPreview:
        return recordingPreviewText(m_takeElapsedMs);
    default:
        return {};
    }
}

const SceneItem* CanvasScene::hitHeader(double x, double y) const {
    return topmostAt(m_header, x, y);
}

const SceneItem* CanvasScene::hitLanes(double x, double y) const {
    // Built at the first hit test after a build or a playhead move, so a scene that is only
    // painted does not pay for it.
    if (!m_lanesIndex) {
        m_lanesIndex = std::make_shared<const SceneHitIndex>(m_lanes, m_contentWidth);
    }
    return m_lanesIndex->topmostAt(x, y);
}

void CanvasScene::movePlayhead(double x) {
    for (auto* items : {&m_header, &m_lanes}) {
        for (SceneItem& item : *items) {
            if (item.kind == SceneItemKind::playheadHeader || item.kind == SceneItemKind::playheadHandle ||
                item.kind == SceneItemKind::playheadLanes) {
                // As in the constructor, x is the middle of the line and the rectangle begins half
                // a width to its left.
                item.rect.x = x - kPlayheadWidth / 2;
            }
        }
    }
    // The index was made from the old rectangles and would still find the playhead at its former
    // place; the next hitLanes makes a new one.
    m_lanesIndex.reset();
}

const SceneItem* CanvasScene::find(std::string_view key) const {
    for (const auto* items : {&m_header, &m_lanes}) {
        for (const SceneItem& item : *items) {
            // Makes a key string for each item until one matches, so the cost grows with the
            // scene. The header is searched first.
            if (item.key() == key) {
                return &item;
            }
        }
    }
    return nullptr;
}

} // namespace vensara
