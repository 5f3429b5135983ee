// The metronome click: a data source that synthesises every sample from the timeline time it sounds at.
#pragma once

namespace vensara::audio {

// Starts the click on the metronome route's output, placed on the transport's time line there: 0, or -1
// when the output or the sound cannot be made.
int startMetronome();
void stopMetronome();

} // namespace vensara::audio
