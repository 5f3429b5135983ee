// Everything the canvas draws in its two content boxes, as a list of items in stacking order (bottom to top),
// each with its key, rectangle and colour; hit testing meets the topmost item first. A scene holds the cues
// it was built from, and reads the waveform map it was given, which must outlive it.
#pragma once

#include "canvas_geometry.h"
#include "cue_mark_inputs.h"
#include "sequence.h"
#include "time_units.h"
#include "timeline_lane.h"
#include "waveform_map.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

// The width of the playhead's items, centred on its time.
inline constexpr double kPlayheadWidth = 16;

struct SceneRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const SceneRect&) const = default;
};

enum class SceneItemKind : std::uint8_t {
    headerBackground, // the header band's painter: taps seek
    rulerStrip,       // "timeline-ruler"
    sectionBlock,     // "clip-<id>" in the parts row
    playheadHeader,   // the playhead's piece in the header band; ignores the pointer
    playheadHandle,   // "playhead-handle": the top of the header piece
    laneContent,      // the lane content behind everything: taps seek
    block,            // "clip-<id>"
    emptyHint,        // ignores the pointer
    playheadLanes,    // the playhead's column in the lanes: its drag handle
    startEdge,        // "edge-start-<id>": a resizable block's left edge strip
    endEdge,          // "edge-end-<id>"
    sectionNumber,    // "section-number-<n>": as much of its circle as its section block shows; ignores the
                      // pointer
    cutLine,          // where a Shift-click would cut the hovered section; ignores the pointer
    eventPill,        // "clip-<id>" in the events lane
    marker,           // "marker-<id>" in the markers row
    recordingPreview, // "recording-preview": the take being recorded; ignores the pointer
};

// The height of a compact block, and of the take preview in a collapsed lane.
inline constexpr double kCompactHeight = 10;

struct SceneItem {
    SceneItemKind kind = SceneItemKind::laneContent;
    SceneRect rect;
    const Cue* cue = nullptr; // the cue of a block, held alive by the scene
    std::uint32_t colour = 0; // 0xAARRGGBB
    bool compact = false;     // a thin block in a collapsed or group lane: drawn without content
    bool selected = false;
    int number = 0; // a marker's or section's 1-based position, when it shows one
    // How far right of its left edge a pill's or a marker's label may reach: to where the next mark of its
    // row begins. A float, so that an item stays within a cache line.
    float labelRoom = std::numeric_limits<float>::infinity();

    bool ignoresPointer() const {
        return kind == SceneItemKind::playheadHeader || kind == SceneItemKind::emptyHint ||
               kind == SceneItemKind::sectionNumber || kind == SceneItemKind::cutLine ||
               kind == SceneItemKind::recordingPreview;
    }
    // The item's key: "clip-" and the cue id for blocks, or the item's own name.
    std::string key() const;
    // The part of the clip that an audio or backing block shows, from its cue, so that an item stays small.
    double startFraction() const;
    double endFraction() const;
};

class SceneHitIndex;

struct SceneInputs {
    const CueList& cues;
    const LaneLayout& layout;
    const LanePalette& palette;
    const WaveformMap& waveforms;
    Ms lengthMs = 0;
    Ms positionMs = 0;
    double contentWidth = 600;
    double laneContentHeight = 0;
    std::optional<std::string> selectedCueId;
    bool takeRunning = false;
    CueMarkInputs marks;
};

class CanvasScene {
public:
    explicit CanvasScene(const SceneInputs& in);

    const std::vector<SceneItem>& header() const { return m_header; }
    const std::vector<SceneItem>& lanes() const { return m_lanes; }

    // The topmost item under a point in the header box or the lane content box (content coordinates) that
    // takes the pointer; none outside the box.
    const SceneItem* hitHeader(double x, double y) const;
    const SceneItem* hitLanes(double x, double y) const;

    // The first item with that key, in either box.
    const SceneItem* find(std::string_view key) const;
    // Moves the playhead's items to the content x, as a scene built at that position would place them.
    void movePlayhead(double x);
    // The peaks that an audio or backing block draws, when its audio id has them and it is not compact.
    // Looked up when painted, so that building the scene costs nothing per clip.
    const std::vector<float>* peaksOf(const SceneItem& item) const;
    // What a pill, a marker or the take preview reads, empty for other items. Built when painted, for the
    // items on screen only, so that building the scene costs nothing per label.
    std::string label(const SceneItem& item) const;

private:
    CueList m_cues; // the blocks point into it
    const WaveformMap* m_waveforms;
    JumpTarget m_jumpTarget;
    Ms m_takeElapsedMs;
    std::vector<SceneItem> m_header;
    std::vector<SceneItem> m_lanes;
    double m_contentWidth;
    // Filed on the first hit test, so that a scene that is only painted costs nothing for it.
    mutable std::shared_ptr<const SceneHitIndex> m_lanesIndex;
};

// The width of a block: its span in px, at least 1, or 180 px for a cue without a span.
double blockWidth(const Cue& cue, Ms lengthMs, double contentWidth);

} // namespace vensara
