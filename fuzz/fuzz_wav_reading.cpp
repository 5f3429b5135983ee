// The engine's own reading of audio files, on bytes in a temporary file: the WAV header reader that decides
// whether the engine reads the samples itself, the check of MS ADPCM blocks, the length a file tells
// (vn_file_ms) and loading it as a clip through the C interface (vn_load), on miniaudio's null back end.
// Every file loads or is refused with a result code; the samples the header reader finds lie within the
// file; an MS ADPCM file that the check refuses does not load; a loaded clip answers its length and peaks,
// and is gone once unloaded. Files that decode to more than a clip of a few tens of seconds are not loaded:
// a few hundred bytes of FLAC hold minutes of audio, whose conversion takes longer under the sanitizers than
// a run may.

#include "adpcm_blocks.h"
#include "backend.h"
#include "engine_state.h"
#include "fuzz_folder.h"
#include "native_wave.h"
#include "platform_files.h"
#include "vensara_audio.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace vensara;

// Longer than the first buffer of a clip of unknown length, so that its growth is fuzzed too.
constexpr std::uint64_t kLongestLoadedFrames = 40 * audio::kSampleRate;

// Whether the file decodes to more than `frames` at the engine's rate, counted at the file's own rate and
// format, which costs no conversion.
bool decodesBeyond(const std::string& path, std::uint64_t frames) {
    ma_decoder_config config = ma_decoder_config_init(ma_format_unknown, 0, 0);
    ma_decoder decoder;
    if (audio::openDecoderOnFile(path.c_str(), config, decoder) != MA_SUCCESS) {
        return false;
    }
    constexpr ma_uint64 kPiece = 4096;
    std::vector<unsigned char> piece(kPiece *
                                     ma_get_bytes_per_frame(decoder.outputFormat, decoder.outputChannels));
    const std::uint64_t rate = std::max<ma_uint32>(decoder.outputSampleRate, 1);
    std::uint64_t counted = 0;
    ma_uint64 read = 0;
    while (counted * audio::kSampleRate <= frames * rate &&
           ma_decoder_read_pcm_frames(&decoder, piece.data(), kPiece, &read) == MA_SUCCESS && read > 0) {
        counted += read;
    }
    ma_decoder_uninit(&decoder);
    return counted * audio::kSampleRate > frames * rate;
}

std::uint64_t bytesPerFrame(audio::StoredSamples stored) {
    switch (stored) {
    case audio::StoredSamples::Int16:
        return 4;
    case audio::StoredSamples::Int24:
        return 6;
    case audio::StoredSamples::Int32:
    case audio::StoredSamples::Float32:
        return 8;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const ma_backend null = ma_backend_null;
    audio::chooseBackends(&null, 1, nullptr);
    if (vn_init() != 0) {
        fuzz::fail("the engine does not start on the null back end");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    audio::NativeSamples found;
    if (audio::findNativeSamples(data, std::min(size, audio::kNativeHeaderBytes), size, found)) {
        if (found.offset > size || found.frames > (size - found.offset) / bytesPerFrame(found.stored)) {
            fuzz::fail("the WAV header reader finds samples beyond the file's end");
        }
    }

    const std::string path = (fuzz::processFolder() / "clip.wav").string();
    fuzz::writeFile(path, data, size);
    static_cast<void>(vn_file_ms(path.c_str()));
    if (!audio::adpcmBlocksDecodeSafely(path.c_str())) {
        if (vn_load("clip", path.c_str()) == 0) {
            fuzz::fail("an MS ADPCM file that would be decoded out of bounds loads");
        }
        return 0;
    }
    if (decodesBeyond(path, kLongestLoadedFrames)) {
        return 0;
    }
    if (vn_load("clip", path.c_str()) != 0) {
        if (vn_duration_ms("clip") != -1) {
            fuzz::fail("a clip that failed to load is loaded");
        }
        return 0;
    }
    if (vn_duration_ms("clip") < 0) {
        fuzz::fail("a loaded clip has no length");
    }
    std::array<float, 64> peaks{};
    static_cast<void>(vn_peaks("clip", peaks.data(), static_cast<std::int32_t>(peaks.size() / 2)));
    for (std::size_t i = 0; i + 1 < peaks.size(); i += 2) {
        if (!(peaks[i] <= 0 && peaks[i + 1] >= 0)) {
            fuzz::fail("a clip's peaks do not span 0");
        }
    }
    vn_unload("clip");
    if (vn_duration_ms("clip") != -1) {
        fuzz::fail("an unloaded clip is still loaded");
    }
    return 0;
}
