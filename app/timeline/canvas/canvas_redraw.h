#pragma once

#include "timeline_canvas_args.h"

namespace vensara {

// Whether the new arguments draw the canvas as the old ones did but for the playhead's place: the same
// lists, colours, marks, take and grid. A tick of the transport moves only the playhead, and the canvas then
// repaints only the strips it left and reached instead of building its scene again.
bool onlyPlayheadMoved(const TimelineCanvasArgs& before, const TimelineCanvasArgs& now);

} // namespace vensara
