#pragma once

#include "page_screen_state.h"
#include "timeline_canvas_args.h"

namespace vensara {

// The canvas's arguments for one rebuild: the callbacks that the page wired once into `callbacks`, with the
// values of the page state. A take shows on the canvas while it runs, starts or stops.
TimelineCanvasArgs pageCanvasArgs(const TimelineCanvasArgs& callbacks, const PageScreenState& state);

} // namespace vensara
