// Clips: whole audio files decoded into memory.
#pragma once

namespace vensara::audio {

// The index of the loaded clip named `name`, or -1.
int findClip(const char* name);
void freeAllClips();

} // namespace vensara::audio
