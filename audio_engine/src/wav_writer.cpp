/*
 * Encodes a take to disk and gathers errors from every stage into one result. The encoder reaches
 * the file only through the two callbacks, which share an `OutputFile` and note the first failure
 * in it. That record matters because some errors surface where the encoder returns nothing: while
 * the header is completed, or at the flush and close.
 */
#include "wav_writer.h"

#include "engine_state.h"
#include "platform_files.h"

#include <cerrno>
#include <cstdio>

namespace vensara::audio {

namespace {

struct OutputFile {
    std::FILE* file;
    ma_result failure;
};

// Reads `errno`, so it has to be called straight after the failing call, before another library
// call can change it.
ma_result failureOfLastWrite() {
#if defined(ENOSPC) && defined(EFBIG)
    if (errno == ENOSPC || errno == EFBIG) {
        return MA_NO_SPACE;
    }
#endif
    return MA_IO_ERROR;
}

ma_result writeBytes(ma_encoder* encoder, const void* bytes, size_t count, size_t* written) {
    auto* out = static_cast<OutputFile*>(encoder->pUserData);
    *written = std::fwrite(bytes, 1, count, out->file);
    if (*written != count && out->failure == MA_SUCCESS) {
        out->failure = failureOfLastWrite();
    }
    // A short write has set `failure` by now, so this branch cannot return success.
    return *written == count ? MA_SUCCESS : out->failure;
}

ma_result seekTo(ma_encoder* encoder, ma_int64 offset, ma_seek_origin origin) {
    auto* out = static_cast<OutputFile*>(encoder->pUserData);
    int whence =
        origin == ma_seek_origin_start ? SEEK_SET : (origin == ma_seek_origin_end ? SEEK_END : SEEK_CUR);
    // The encoder seeks back only within the 44-byte header, so a long offset always holds it.
    if (std::fseek(out->file, static_cast<long>(offset), whence) != 0) {
        if (out->failure == MA_SUCCESS) {
            out->failure = MA_IO_ERROR;
        }
        return MA_IO_ERROR;
    }
    return MA_SUCCESS;
}

} // namespace

ma_result writeTake(const char* utf8Path, const float* samples, ma_uint64 count) {
    OutputFile out{createFileForWriting(utf8Path), MA_SUCCESS};
    if (out.file == nullptr) {
        return MA_ACCESS_DENIED;
    }
    ma_encoder_config config = ma_encoder_config_init(ma_encoding_format_wav, ma_format_f32, 1, kSampleRate);
    ma_encoder encoder;
    ma_result result = ma_encoder_init(writeBytes, seekTo, &out, &config, &encoder);
    if (result == MA_SUCCESS) {
        ma_uint64 written = 0;
        result = ma_encoder_write_pcm_frames(&encoder, samples, count, &written);
        if (result == MA_SUCCESS && written != count) {
            result = MA_IO_ERROR;
        }
        // Completes the header's two sizes; its own writes land in `out.failure`.
        ma_encoder_uninit(&encoder);
    }
    // `fwrite` may only have filled the stream's buffer, so a full disk can first show here or at
    // the close.
    if (std::fflush(out.file) != 0 && out.failure == MA_SUCCESS) {
        out.failure = failureOfLastWrite();
    }
    if (std::fclose(out.file) != 0 && out.failure == MA_SUCCESS) {
        out.failure = failureOfLastWrite();
    }
    // An error the encoder returned is kept; otherwise the first one noted by the callbacks, flush
    // or close decides.
    if (result == MA_SUCCESS) {
        result = out.failure;
    }
    if (result != MA_SUCCESS) {
        removeFile(utf8Path);
    }
    return result;
}

} // namespace vensara::audio
