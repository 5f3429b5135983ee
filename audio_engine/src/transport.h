// Voices, the preview and the transport clock.
#pragma once

#include "engine_state.h"

namespace vensara::audio {

void stopAllVoices();
void releaseFinishedVoices();
void stopPreview();
// Stops every voice and the preview that read clip `clip`, so that its samples can be freed.
void stopPlaybackOfClip(int clip);
double transportPosition();

} // namespace vensara::audio
