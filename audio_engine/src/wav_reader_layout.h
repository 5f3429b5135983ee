/* What miniaudio's WAV reader makes of a file: its types are seen only where miniaudio's implementation is
   compiled, so that unit answers. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VensaraWavLayout {
    int msAdpcm; /* the samples are MS ADPCM blocks */
    uint32_t channels;
    uint32_t blockAlign;
    uint64_t dataStart;
    uint64_t frames; /* that the reader gives at most */
} VensaraWavLayout;

/* Reads up to `bytes` at the cursor and moves it on; moves the cursor to `offset` from the start, or from
   where it is when `fromCursor`, and answers nonzero when it could. */
typedef size_t (*VensaraWavRead)(void* user, void* into, size_t bytes);
typedef int (*VensaraWavSeek)(void* user, int offset, int fromCursor);

/* Nonzero, with `layout` filled, when the reader takes the file as a WAV file. */
int vensaraWavReaderLayout(VensaraWavRead read, VensaraWavSeek seek, void* user, VensaraWavLayout* layout);

#ifdef __cplusplus
}
#endif
