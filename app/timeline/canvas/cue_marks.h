// The canvas's marks that are not plain blocks, without a screen: event pills stacked by time with their
// labels, markers and their labels, section numbers and the preview of a take being recorded.
#pragma once

#include "canvas_geometry.h"
#include "canvas_scene.h"
#include "cue_mark_inputs.h"
#include "sections.h"
#include "sequence.h"
#include "time_units.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vensara {

inline constexpr double kEventRowPitch = 30;
inline constexpr double kPillHeight = 24;
inline constexpr double kPillInset = 9;
inline constexpr double kDiamondSide = 9.75;
inline constexpr double kPillGap = 12;
inline constexpr double kPillLabelMax = 170;
inline constexpr double kMarkerSpace = 8;
inline constexpr double kMarkerGap = 2;
inline constexpr double kMarkerLabelMax = 190;
inline constexpr std::uint32_t kMarkerColour = 0xFFFF665F;
inline constexpr std::uint32_t kTempoColour = 0xFF67E7E1;
inline constexpr std::uint32_t kCountInColour = 0xFF83D17E;
inline constexpr std::uint32_t kClickColour = 0xFFFFD96A;

// The colour of an event pill by its kind; the MIDI kinds take the events lane's colour.
std::uint32_t eventColour(EventKind kind, std::uint32_t eventsColour);
// "Tempo change", "Count in", "Click on" / "Click off" (a metronome cue without a flag counts as on), and
// "MIDI event" for the other kinds.
std::string_view eventDefaultName(const Cue& cue);
// What a pill reads: the cue's own name unless it is blank or the kind's default; then the kind's own label
// ("128 BPM", "4 BEATS", "CLICK ON"), and for a MIDI event its messages.
std::string eventPillLabel(const Cue& cue);

// What a marker reads: its name while the jump target is sections, else its 1-based position, ". " and name.
std::string markerLabel(const Cue& marker, int position, JumpTarget target);

// One event cue with its row among the events that share its time (ordered by id).
struct StackedEvent {
    const Cue* cue = nullptr;
    int row = 0;
    int count = 1;
    std::optional<Ms> nextInRowMs; // the time of the next event in the same row, if any
};
// The event cues of `cues` in list order, each with its row.
std::vector<StackedEvent> stackEvents(const CueList& cues);
// The same for event cues already gathered in list order (rows not yet set).
void stackEvents(std::vector<StackedEvent>& events);

// An event pill's rectangle in the lane content: its diamond's centre on the time's x.
SceneRect eventPillRect(const StackedEvent& event, double x, double laneTop, double laneHeight,
                        double labelWidth);
// A marker's rectangle in the header band, the diamond's box and the label beside it.
SceneRect markerRect(double x, double labelWidth);

// The rectangle of the take being recorded: in the recording lane's row (the lane "audio" without one or
// when that lane is hidden), from the take's start and as wide as its elapsed time, thin in a collapsed lane.
std::optional<SceneRect> recordingPreviewRect(const LaneLayout& layout,
                                              const std::optional<std::string>& recordingLaneId,
                                              std::optional<Ms> takeStartMs, Ms takeElapsedMs, Ms lengthMs,
                                              double contentWidth);
// "Recording" and the elapsed seconds with one decimal, as "Recording\n12.3 s".
std::string recordingPreviewText(Ms takeElapsedMs);

// The scene's builder places these in its stacking order.
inline constexpr double kEdgeStripWidth = 7;
inline constexpr double kEdgeStripsFrom = 28;
// A resizable block's two edge strips, after the block: on a block at least 28 px wide, or on a narrower one
// while it is being resized.
void addEdgeStrips(std::vector<SceneItem>& items, const CueMarkInputs& in);
// The numbers of the section blocks while the jump target is sections, and the cut line on the hovered one
// while Shift is held.
void addSectionMarks(std::vector<SceneItem>& header, const CueMarkInputs& in);
// The markers of the markers row, in time order, from the marker cues in list order.
void addMarkers(std::vector<SceneItem>& header, const std::vector<const Cue*>& markers,
                const std::optional<std::string>& selectedCueId, Ms lengthMs, double contentWidth,
                const CueMarkInputs& in);
// The event pills, each in its lane's row (the events lane, else the first visible lane), from the stacked
// events in list order.
void addEventPills(std::vector<SceneItem>& lanes, const std::vector<StackedEvent>& events,
                   const LaneLayout& layout, const std::optional<std::string>& selectedCueId,
                   std::uint32_t eventsColour, Ms lengthMs, double contentWidth, const CueMarkInputs& in);
// The take preview while a take runs.
void addRecordingPreview(std::vector<SceneItem>& lanes, const LaneLayout& layout, Ms lengthMs,
                         double contentWidth, const CueMarkInputs& in);

} // namespace vensara
