// MS ADPCM blocks that miniaudio's WAV reader would decode outside its bounds. It takes a block's predictor
// from the file and notices one beyond its coefficient table only after the block's first frames, so the
// next read indexes the table with it; and it lets the step size grow by up to three times a sample without
// a limit, so that a run of large codes overflows it. No encoder writes either.
#pragma once

namespace vensara::audio {

// False for an MS ADPCM WAV file with a block that the reader would decode so; true for every other file,
// also one that cannot be read, which the decoder then refuses in its own terms.
bool adpcmBlocksDecodeSafely(const char* utf8Path);

} // namespace vensara::audio
