// The input monitor and the recorder.
#pragma once

namespace vensara::audio {

void closeMonitor();
// Stops a recording take and forgets its samples, or forgets a stopped take that was not written.
void cancelTake();
void freeTakeBuffer();

} // namespace vensara::audio
