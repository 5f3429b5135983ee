#include "clips.h"

#include "adpcm_blocks.h"
#include "engine_state.h"
#include "finite_samples.h"
#include "native_wave.h"
#include "platform_files.h"
#include "sample_range.h"
#include "texts.h"
#include "transport.h"

#include <vensara_audio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vensara::audio {

namespace {

constexpr ma_uint64 kDefaultCapacityFrames = 30ull * kSampleRate;
// A claimed length is taken for the first allocation up to this many frames (ten minutes).
constexpr ma_uint64 kLargestClaimFrames = 600ull * kSampleRate;
constexpr ma_uint64 kSmallestCapacityFrames = kSampleRate;
// Nothing longer than the longest timeline can be placed; a file that decodes to more is refused.
constexpr ma_uint64 kLongestClipFrames = 3600ull * kSampleRate;
constexpr ma_uint64 kProbeFrames = 1024;
// The decoder's own piece of file samples between its reader and its converter.
constexpr std::size_t kDecodedPieceBytes = 4096;
// The sample rates that audio files use. A header that claims another is not trusted: resampled to the
// engine's rate, a few kilobytes at 1 Hz would make a clip of half an hour.
constexpr ma_uint32 kLowestFileRate = 8000;
constexpr ma_uint32 kHighestFileRate = 384000;

ma_uint64 wholeBlocks(ma_uint64 frames) {
    return frames / kPeakBlockFrames;
}

// A clip being decoded: its samples and their block summary, which grow together.
struct Decoding {
    float* samples = nullptr;
    float* blockRanges = nullptr;
    ma_uint64 capacity = 0;
    ma_uint64 frames = 0;

    // Room for `size` frames in both buffers; false when memory runs out (what was decoded stays).
    bool resize(ma_uint64 size) {
        auto* resized = static_cast<float*>(std::realloc(samples, size * 2 * sizeof(float)));
        if (resized == nullptr) {
            return false;
        }
        samples = resized;
        auto* ranges = static_cast<float*>(
            std::realloc(blockRanges, std::max<ma_uint64>(wholeBlocks(size), 1) * 2 * sizeof(float)));
        if (ranges == nullptr) {
            return false;
        }
        blockRanges = ranges;
        capacity = size;
        return true;
    }

    // Takes `count` frames that were just written after the first `frames` into account.
    void append(ma_uint64 count) {
        ma_uint64 firstBlock = wholeBlocks(frames);
        frames += count;
        summariseBlocks(samples + firstBlock * kPeakBlockFrames * 2, wholeBlocks(frames) - firstBlock,
                        kPeakBlockFrames * 2, blockRanges + 2 * firstBlock);
    }

    void release() {
        std::free(samples);
        std::free(blockRanges);
        *this = Decoding{};
    }
};

// What ma_decoder_read_pcm_frames gives, by the same steps on the decoder's own reader and converter, but
// with the samples that are not finite replaced as they come from the file: the converter's resampling
// filter would keep one for the rest of the clip, and its channel mix spreads one over the frame.
ma_result readFinite(ma_decoder& decoder, float* out, ma_uint64 frames, ma_uint64& read) {
    read = 0;
    if (decoder.converter.isPassthrough) {
        // The file is in the engine's layout already: read in place, as the decoder does.
        ma_result result = ma_data_source_read_pcm_frames(decoder.pBackend, out, frames, &read);
        replaceNonFinite(out, static_cast<std::size_t>(read * 2));
        return result;
    }
    ma_format format = ma_format_unknown;
    ma_uint32 channels = 0;
    ma_result result =
        ma_data_source_get_data_format(decoder.pBackend, &format, &channels, nullptr, nullptr, 0);
    if (result != MA_SUCCESS) {
        return result;
    }
    float input[kDecodedPieceBytes / sizeof(float)];
    const ma_uint64 inputCapacity = sizeof input / ma_get_bytes_per_frame(format, channels);
    while (read < frames) {
        ma_uint64 wanted = frames - read;
        ma_uint64 needed = 0;
        ma_data_converter_get_required_input_frame_count(&decoder.converter, wanted, &needed);
        ma_uint64 taken = std::min({wanted, inputCapacity, needed});
        if (taken > 0) {
            result = ma_data_source_read_pcm_frames(decoder.pBackend, input, taken, &taken);
            if (result != MA_SUCCESS && result != MA_AT_END) {
                break;
            }
            if (format == ma_format_f32) {
                replaceNonFinite(input, static_cast<std::size_t>(taken * channels));
            }
        }
        // With no new input the converter may still give frames that it holds back for resampling.
        ma_uint64 made = wanted;
        result =
            ma_data_converter_process_pcm_frames(&decoder.converter, input, &taken, out + read * 2, &made);
        if (result != MA_SUCCESS) {
            break;
        }
        read += made;
        if (taken == 0 && made == 0) {
            break;
        }
    }
    return result == MA_SUCCESS && read == 0 ? MA_AT_END : result;
}

// Decodes everything the decoder delivers. The length a file claims is only a hint for the first
// allocation, capped, so that a crafted header cannot ask for gigabytes; the buffers then grow as frames
// arrive and are shrunk to fit at the end. False on running out of memory, an empty or an over-long clip.
bool decodeWhole(ma_decoder& decoder, Decoding& clip) {
    ma_uint64 claimed = 0;
    if (ma_decoder_get_length_in_pcm_frames(&decoder, &claimed) != MA_SUCCESS) {
        claimed = 0;
    }
    if (!clip.resize(claimed > 0 ? std::clamp(claimed, kSmallestCapacityFrames, kLargestClaimFrames)
                                 : kDefaultCapacityFrames)) {
        clip.release();
        return false;
    }
    for (;;) {
        ma_uint64 read = 0;
        if (clip.frames < clip.capacity) {
            ma_result result = readFinite(decoder, clip.samples + clip.frames * 2,
                                          std::min(clip.capacity - clip.frames, kPieceFrames), read);
            clip.append(read);
            if (result != MA_SUCCESS || read == 0) {
                break;
            }
            continue;
        }
        // Full: look ahead before growing, so that a file whose length was told right costs no second copy.
        float probe[kProbeFrames * 2];
        ma_result result = readFinite(decoder, probe, kProbeFrames, read);
        if (read == 0) {
            break;
        }
        if (clip.capacity == kLongestClipFrames ||
            !clip.resize(std::min(clip.capacity * 2, kLongestClipFrames))) {
            clip.release();
            return false;
        }
        std::memcpy(clip.samples + clip.frames * 2, probe, read * 2 * sizeof(float));
        clip.append(read);
        if (result != MA_SUCCESS) {
            break;
        }
    }
    if (clip.frames == 0) {
        clip.release();
        return false;
    }
    if (clip.frames < clip.capacity) {
        // Shrinking cannot fail in practice; if it does, the larger buffers serve as they are.
        clip.resize(clip.frames);
    }
    return true;
}

// A decoder of the file into the clips' form: stereo floats at the engine's rate.
ma_result openClipDecoder(const char* path, ma_decoder& decoder) {
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 2, kSampleRate);
    return openDecoderOnFile(path, config, decoder);
}

// The file's own sample rate, before the decoder converts it, when it is one that audio files use; else 0.
ma_uint32 audioFileRate(ma_decoder& decoder) {
    ma_uint32 rate = 0;
    if (ma_data_source_get_data_format(decoder.pBackend, nullptr, nullptr, &rate, nullptr, 0) != MA_SUCCESS) {
        return 0;
    }
    return rate >= kLowestFileRate && rate <= kHighestFileRate ? rate : 0;
}

// Where the samples of a WAV file that is read without its decoder lie; false for every other file.
bool findNativeWave(const ReadableFile& file, NativeSamples& found) {
    unsigned char header[kNativeHeaderBytes];
    return file.isOpen() &&
           findNativeSamples(header, file.readAt(0, header, sizeof header), file.size(), found);
}

enum class NativeLoad { NotNative, Loaded, Failed };

// A stereo WAV file at the engine's rate is read without its decoder, of the length the file really has;
// any other file is left to the decoder.
NativeLoad loadNativeWave(const char* path, Decoding& clip) {
    ReadableFile file(path);
    NativeSamples found;
    if (!findNativeWave(file, found) || found.frames == 0 || found.frames > kLongestClipFrames) {
        return NativeLoad::NotNative;
    }
    if (!clip.resize(found.frames) || !readNativeSamples(file, found, clip.samples, clip.blockRanges)) {
        clip.release();
        return NativeLoad::Failed;
    }
    clip.frames = found.frames;
    return NativeLoad::Loaded;
}

int freeClipSlot() {
    EngineState& state = engineState();
    for (int i = 0; i < kClipSlots; ++i) {
        if (!state.clips[i].inUse) {
            return i;
        }
    }
    return -1;
}

} // namespace

int findClip(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    EngineState& state = engineState();
    for (int i = 0; i < kClipSlots; ++i) {
        if (state.clips[i].inUse && std::strcmp(state.clips[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

void freeAllClips() {
    for (ClipSlot& clip : engineState().clips) {
        if (clip.inUse) {
            std::free(clip.samples);
            std::free(clip.blockRanges);
            clip = ClipSlot{};
        }
    }
}

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

// What vn_decode hands its caller: a clip's samples and block summary, owned by no table until published.
struct vn_decoded {
    Decoding decoding;
};

VN_API int32_t vn_decode(const char* path, vn_decoded** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (path == nullptr) {
        return -1;
    }
    Decoding decoding;
    NativeLoad native = loadNativeWave(path, decoding);
    if (native == NativeLoad::Failed) {
        return -1;
    }
    if (native == NativeLoad::NotNative) {
        if (!adpcmBlocksDecodeSafely(path)) {
            return -1;
        }
        ma_decoder decoder;
        ma_result opened = openClipDecoder(path, decoder);
        if (opened != MA_SUCCESS) {
            return opened;
        }
        if (audioFileRate(decoder) == 0) {
            ma_decoder_uninit(&decoder);
            return -1;
        }
        bool decoded = decodeWhole(decoder, decoding);
        ma_decoder_uninit(&decoder);
        if (!decoded) {
            return -1;
        }
    }
    *out = new (std::nothrow) vn_decoded{decoding};
    if (*out == nullptr) {
        decoding.release();
        return -1;
    }
    return 0;
}

VN_API void vn_decoded_free(vn_decoded* decoded) {
    if (decoded != nullptr) {
        decoded->decoding.release();
        delete decoded;
    }
}

VN_API int32_t vn_publish(const char* clip, vn_decoded* decoded) {
    EngineState& state = engineState();
    if (decoded == nullptr) {
        return -1;
    }
    if (state.initialised && findClip(clip) >= 0) {
        vn_decoded_free(decoded);
        return 0;
    }
    int slot = freeClipSlot();
    ClipSlot published{};
    if (!state.initialised || clip == nullptr || slot < 0 || !storeName(clip, published.name, kNameBytes)) {
        vn_decoded_free(decoded);
        return -1;
    }
    published.samples = decoded->decoding.samples;
    published.frames = decoded->decoding.frames;
    published.blockRanges = decoded->decoding.blockRanges;
    published.inUse = true;
    state.clips[slot] = published;
    delete decoded;
    return 0;
}

VN_API int32_t vn_load(const char* clip, const char* path) {
    EngineState& state = engineState();
    if (!state.initialised || clip == nullptr || path == nullptr) {
        return -1;
    }
    if (findClip(clip) >= 0) {
        return 0;
    }
    // Refused before decoding what could not be kept.
    ClipSlot named{};
    if (freeClipSlot() < 0 || !storeName(clip, named.name, kNameBytes)) {
        return -1;
    }
    vn_decoded* decoded = nullptr;
    int32_t result = vn_decode(path, &decoded);
    return result == 0 ? vn_publish(clip, decoded) : result;
}

// A WAV file read without its decoder tells the frames it really holds, as vn_load reads them. MP3 files have
// no length in a header: their decoder walks the frame headers without decoding the frames.
VN_API int32_t vn_file_ms(const char* path) {
    if (!engineState().initialised || path == nullptr) {
        return -1;
    }
    NativeSamples found;
    if (findNativeWave(ReadableFile(path), found)) {
        return found.frames > 0 ? millisecondsOf(static_cast<double>(found.frames)) : -1;
    }
    ma_decoder decoder;
    if (openClipDecoder(path, decoder) != MA_SUCCESS) {
        return -1;
    }
    // From the file's own frames and rate: the decoder's length at the engine's rate, in 64 bits, overflows
    // for an absurd claim.
    ma_uint32 rate = audioFileRate(decoder);
    ma_uint64 frames = 0;
    bool told = rate != 0 &&
                ma_data_source_get_length_in_pcm_frames(decoder.pBackend, &frames) == MA_SUCCESS &&
                frames > 0;
    ma_decoder_uninit(&decoder);
    return told ? millisecondsOf(static_cast<double>(frames) * kSampleRate / rate) : -1;
}

VN_API void vn_unload(const char* clip) {
    int index = findClip(clip);
    if (index < 0) {
        return;
    }
    stopPlaybackOfClip(index);
    ClipSlot& slot = engineState().clips[index];
    std::free(slot.samples);
    std::free(slot.blockRanges);
    slot = ClipSlot{};
}

VN_API int32_t vn_duration_ms(const char* clip) {
    int index = findClip(clip);
    if (index < 0) {
        return -1;
    }
    return millisecondsOf(static_cast<double>(engineState().clips[index].frames));
}

VN_API int32_t vn_peaks(const char* clip, float* out, int32_t count) {
    int index = findClip(clip);
    if (index < 0 || out == nullptr || count <= 0) {
        return -1;
    }
    const ClipSlot& slot = engineState().clips[index];
    ma_uint64 frames = slot.frames;
    if (frames == 0) {
        return -1;
    }
    auto buckets = static_cast<ma_uint64>(count);
    for (ma_uint64 i = 0; i < buckets; ++i) {
        ma_uint64 start = i * frames / buckets;
        ma_uint64 end = (i + 1) * frames / buckets;
        if (end <= start) {
            end = start + 1;
        }
        end = std::min(end, frames);
        // Whole blocks from the summary, the frames before and after them from the clip itself.
        SampleRange range{0.0f, 0.0f};
        ma_uint64 firstBlock = (start + kPeakBlockFrames - 1) / kPeakBlockFrames;
        ma_uint64 endBlock = end / kPeakBlockFrames;
        if (firstBlock < endBlock) {
            widenRange(range, slot.samples + start * 2, (firstBlock * kPeakBlockFrames - start) * 2);
            for (ma_uint64 block = firstBlock; block < endBlock; ++block) {
                float low = slot.blockRanges[2 * block];
                float high = slot.blockRanges[2 * block + 1];
                range.low = low < range.low ? low : range.low;
                range.high = high > range.high ? high : range.high;
            }
            widenRange(range, slot.samples + endBlock * kPeakBlockFrames * 2,
                       (end - endBlock * kPeakBlockFrames) * 2);
        } else {
            widenRange(range, slot.samples + start * 2, (end - start) * 2);
        }
        out[2 * i] = range.low;
        out[2 * i + 1] = range.high;
    }
    return 0;
}

} // extern "C"
