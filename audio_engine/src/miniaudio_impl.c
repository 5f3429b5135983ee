/* miniaudio's implementation, compiled once for the whole library, and the one look into its WAV reader
   that the engine needs. */
#define MINIAUDIO_IMPLEMENTATION
#include <miniaudio.h>

#include "wav_reader_layout.h"

/* Bundles the caller's two callbacks with their user pointer, since the WAV reader hands a single
   pointer back to each callback. */
typedef struct LayoutSource {
    VensaraWavRead read;
    VensaraWavSeek seek;
    void* user;
} LayoutSource;

static size_t readLayoutSource(void* source, void* into, size_t bytes) {
    LayoutSource* from = (LayoutSource*)source;
    return from->read(from->user, into, bytes);
}

static ma_bool32 seekLayoutSource(void* source, int offset, ma_dr_wav_seek_origin origin) {
    LayoutSource* from = (LayoutSource*)source;
    /* The caller's seek takes a flag in place of miniaudio's origin: nonzero when the offset
       counts from the current position. */
    return from->seek(from->user, offset, origin == ma_dr_wav_seek_origin_current) ? MA_TRUE : MA_FALSE;
}

int vensaraWavReaderLayout(VensaraWavRead read, VensaraWavSeek seek, void* user, VensaraWavLayout* layout) {
    LayoutSource source = {read, seek, user};
    ma_dr_wav wav;
    /* When the header cannot be read, `layout` keeps what it held and the answer is 0. */
    if (!ma_dr_wav_init(&wav, readLayoutSource, seekLayoutSource, &source, NULL)) {
        return 0;
    }
    /* For an extensible header the translated tag is that of the subformat, so ADPCM is recognised
       there as well. */
    layout->msAdpcm = wav.translatedFormatTag == MA_DR_WAVE_FORMAT_ADPCM;
    layout->channels = wav.channels;
    layout->blockAlign = wav.fmt.blockAlign;
    layout->dataStart = wav.dataChunkDataPos;
    layout->frames = wav.totalPCMFrameCount;
    ma_dr_wav_uninit(&wav);
    return 1;
}
