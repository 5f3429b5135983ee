#include "clips.h"

#include "engine_state.h"
#include "platform_files.h"
#include "texts.h"
#include "transport.h"

#include <vensara_audio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vensara::audio {

namespace {

constexpr ma_uint64 kDefaultCapacityFrames = 30ull * kSampleRate;
// A claimed length is taken for the first allocation up to this many frames (ten minutes).
constexpr ma_uint64 kLargestClaimFrames = 600ull * kSampleRate;
constexpr ma_uint64 kSmallestCapacityFrames = kSampleRate;
// Nothing longer than the longest timeline can be placed; a file that decodes to more is refused.
constexpr ma_uint64 kLongestClipFrames = 3600ull * kSampleRate;
constexpr ma_uint64 kProbeFrames = 1024;

bool grow(float*& samples, ma_uint64& capacity) {
    ma_uint64 larger = std::min(capacity * 2, kLongestClipFrames);
    auto* bigger = static_cast<float*>(std::realloc(samples, larger * 2 * sizeof(float)));
    if (bigger == nullptr) {
        return false;
    }
    samples = bigger;
    capacity = larger;
    return true;
}

// Decodes everything the decoder delivers. The length a file claims is only a hint for the first
// allocation, capped, so that a crafted header cannot ask for gigabytes; the buffer then grows as frames
// arrive and is shrunk to fit at the end. -1 on running out of memory, an empty or an over-long clip.
int32_t decodeWhole(ma_decoder& decoder, float*& samples, ma_uint64& frames) {
    ma_uint64 claimed = 0;
    if (ma_decoder_get_length_in_pcm_frames(&decoder, &claimed) != MA_SUCCESS) {
        claimed = 0;
    }
    ma_uint64 capacity = claimed > 0 ? std::clamp(claimed, kSmallestCapacityFrames, kLargestClaimFrames)
                                     : kDefaultCapacityFrames;
    samples = static_cast<float*>(std::malloc(capacity * 2 * sizeof(float)));
    if (samples == nullptr) {
        return -1;
    }
    frames = 0;
    for (;;) {
        ma_uint64 read = 0;
        if (frames < capacity) {
            ma_result result =
                ma_decoder_read_pcm_frames(&decoder, samples + frames * 2, capacity - frames, &read);
            frames += read;
            if (result != MA_SUCCESS || read == 0) {
                break;
            }
            continue;
        }
        // Full: look ahead before growing, so that a file whose length was told right costs no second copy.
        float probe[kProbeFrames * 2];
        ma_result result = ma_decoder_read_pcm_frames(&decoder, probe, kProbeFrames, &read);
        if (read == 0) {
            break;
        }
        if (capacity == kLongestClipFrames || !grow(samples, capacity)) {
            std::free(samples);
            samples = nullptr;
            return -1;
        }
        std::memcpy(samples + frames * 2, probe, read * 2 * sizeof(float));
        frames += read;
        if (result != MA_SUCCESS) {
            break;
        }
    }
    if (frames == 0) {
        std::free(samples);
        samples = nullptr;
        return -1;
    }
    if (frames < capacity) {
        if (auto* fitted = static_cast<float*>(std::realloc(samples, frames * 2 * sizeof(float)))) {
            samples = fitted;
        }
    }
    return 0;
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
            clip = ClipSlot{};
        }
    }
}

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_load(const char* clip, const char* path) {
    EngineState& state = engineState();
    if (!state.initialised || clip == nullptr || path == nullptr) {
        return -1;
    }
    if (findClip(clip) >= 0) {
        return 0;
    }
    int slot = freeClipSlot();
    ClipSlot loaded{};
    if (slot < 0 || !storeName(clip, loaded.name, kNameBytes)) {
        return -1;
    }

    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 2, kSampleRate);
    ma_decoder decoder;
    ma_result opened = openDecoderOnFile(path, config, decoder);
    if (opened != MA_SUCCESS) {
        return opened;
    }
    int32_t decoded = decodeWhole(decoder, loaded.samples, loaded.frames);
    ma_decoder_uninit(&decoder);
    if (decoded != 0) {
        return -1;
    }
    loaded.inUse = true;
    state.clips[slot] = loaded;
    return 0;
}

VN_API void vn_unload(const char* clip) {
    int index = findClip(clip);
    if (index < 0) {
        return;
    }
    stopPlaybackOfClip(index);
    ClipSlot& slot = engineState().clips[index];
    std::free(slot.samples);
    slot = ClipSlot{};
}

VN_API int32_t vn_duration_ms(const char* clip) {
    int index = findClip(clip);
    if (index < 0) {
        return -1;
    }
    return static_cast<int32_t>(
        static_cast<double>(engineState().clips[index].frames) / kSampleRate * 1000.0 + 0.5);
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
        float low = 0.0f;
        float high = 0.0f;
        const float* sample = slot.samples + start * 2;
        const float* last = slot.samples + end * 2;
        // In this form the compiler turns the loop into packed minimum and maximum instructions.
        for (; sample < last; ++sample) {
            low = *sample < low ? *sample : low;
            high = *sample > high ? *sample : high;
        }
        out[2 * i] = low;
        out[2 * i + 1] = high;
    }
    return 0;
}

} // extern "C"
