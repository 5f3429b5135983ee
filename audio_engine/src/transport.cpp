#include "transport.h"

#include "click.h"
#include "clips.h"
#include "outputs.h"

#include <vensara_audio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vensara::audio {

namespace {

// Times past this are no placement anyone means; clamping them keeps every frame count in range.
constexpr double kTimeLimitSeconds = 1'000'000.0;

double clampedSeconds(double seconds) {
    return std::clamp(seconds, -kTimeLimitSeconds, kTimeLimitSeconds);
}

ma_uint64 framesOf(double seconds) {
    return static_cast<ma_uint64>(seconds * kSampleRate);
}

ma_result readVoice(ma_data_source* dataSource, void* framesOut, ma_uint64 frameCount,
                    ma_uint64* framesRead) {
    auto* voice = reinterpret_cast<VoiceSource*>(dataSource);
    const std::int64_t next = voice->clock.nextFrame();
    const std::int64_t end = std::min(voice->startFrame + static_cast<std::int64_t>(voice->frames),
                                      voice->untilFrame.load(std::memory_order_acquire));
    if (next >= end) {
        *framesRead = 0;
        return MA_AT_END;
    }
    const std::int64_t begin = std::max(voice->startFrame, voice->fromFrame);
    auto* out = static_cast<float*>(framesOut);
    const auto count = static_cast<std::int64_t>(frameCount);
    const std::int64_t silent = std::clamp<std::int64_t>(begin - next, 0, count);
    const std::int64_t audible = std::clamp<std::int64_t>(end - (next + silent), 0, count - silent);
    std::memset(out, 0, static_cast<std::size_t>(silent) * 2 * sizeof(float));
    if (audible > 0) {
        std::memcpy(out + silent * 2, voice->samples + (next + silent - voice->startFrame) * 2,
                    static_cast<std::size_t>(audible) * 2 * sizeof(float));
    }
    *framesRead = static_cast<ma_uint64>(silent + audible);
    voice->clock.advance(*framesRead);
    return MA_SUCCESS;
}

ma_result voiceFormat(ma_data_source*, ma_format* format, ma_uint32* channels, ma_uint32* sampleRate,
                      ma_channel*, size_t) {
    *format = ma_format_f32;
    *channels = 2;
    *sampleRate = kSampleRate;
    return MA_SUCCESS;
}

ma_data_source_vtable voiceVtable = {readVoice, nullptr, voiceFormat, nullptr, nullptr, nullptr, 0};

void releaseVoice(VoiceSlot& voice) {
    ma_sound_stop(&voice.sound);
    ma_sound_uninit(&voice.sound);
    ma_data_source_uninit(&voice.source.base);
    voice.inUse = false;
}

int freeVoiceSlot() {
    EngineState& state = engineState();
    for (int i = 0; i < kVoiceSlots; ++i) {
        if (!state.voices[i].inUse) {
            return i;
        }
    }
    return -1;
}

// Places the voice's source on the output clock and starts its sound a block ahead of its first frame, so
// that the graph (which starts sounds on block boundaries only) reads it in the block where it begins.
int32_t startVoice(VoiceSlot& voice, OutputSlot& output, LaneSlot& lane, const float* samples,
                   ma_uint64 frames, std::int64_t startFrame, std::int64_t fromFrame) {
    ma_data_source_config sourceConfig = ma_data_source_config_init();
    sourceConfig.vtable = &voiceVtable;
    if (ma_data_source_init(&sourceConfig, &voice.source.base) != MA_SUCCESS) {
        return -1;
    }
    voice.source.samples = samples;
    voice.source.frames = frames;
    voice.source.startFrame = startFrame;
    voice.source.fromFrame = fromFrame;
    voice.source.untilFrame.store(kNoFrameLimit, std::memory_order_relaxed);
    voice.source.clock.reset(ma_engine_get_node_graph(&output.soundEngine));

    ma_sound_config config = ma_sound_config_init_2(&output.soundEngine);
    config.pDataSource = &voice.source.base;
    config.pInitialAttachment = &lane.group;
    config.channelsOut = 2; // the lane's group takes two channels whatever the output has
    config.flags = MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_SPATIALIZATION;
    if (ma_sound_init_ex(&output.soundEngine, &config, &voice.sound) != MA_SUCCESS) {
        ma_data_source_uninit(&voice.source.base);
        return -1;
    }
    std::int64_t block = output.soundEngine.nodeGraph.processingSizeInFrames;
    std::int64_t soundStart = block > 0 ? std::max(startFrame, fromFrame) - (block - 1) : 0;
    ma_sound_set_start_time_in_pcm_frames(&voice.sound,
                                          static_cast<ma_uint64>(std::max<std::int64_t>(soundStart, 0)));
    if (ma_sound_start(&voice.sound) != MA_SUCCESS) {
        ma_sound_uninit(&voice.sound);
        ma_data_source_uninit(&voice.source.base);
        return -1;
    }
    return 0;
}

// A start that continues the running time line hands every voice that is heard over instead of stopping it:
// it plays on until a start lead ahead on its output's clock, where the voices scheduled again take over. A
// device that runs while the schedule is remade so hears no gap in a clip that goes on, and no clip twice.
// A voice on a muted lane (the pre-roll's), or on a lane moved to another output, is not heard: it stops.
void handOverVoices() {
    EngineState& state = engineState();
    for (VoiceSlot& voice : state.voices) {
        if (!voice.inUse) {
            continue;
        }
        const LaneSlot& lane = state.lanes[voice.lane];
        if (!lane.inUse || lane.outputSlot != voice.output || !(lane.gain > 0.0f)) {
            releaseVoice(voice);
            continue;
        }
        ma_engine& engine = state.outputs[voice.output].soundEngine;
        const auto handover =
            static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&engine) + startLead(engine));
        if (handover < voice.source.untilFrame.load(std::memory_order_relaxed)) {
            voice.source.untilFrame.store(handover, std::memory_order_release);
        }
    }
}

// Where the last voice of `clip` on `lane` that is being handed over stops sounding, so that the clip's new
// voice takes over there; with none, the new voice plays from its own start.
std::int64_t takeoverFrame(int clip, int lane, int output) {
    std::int64_t takeover = std::numeric_limits<std::int64_t>::min();
    for (const VoiceSlot& voice : engineState().voices) {
        if (!voice.inUse || voice.clip != clip || voice.lane != lane || voice.output != output) {
            continue;
        }
        const std::int64_t until = voice.source.untilFrame.load(std::memory_order_relaxed);
        const std::int64_t stops =
            std::min(until, voice.source.startFrame + static_cast<std::int64_t>(voice.source.frames));
        if (until != kNoFrameLimit && std::max(voice.source.startFrame, voice.source.fromFrame) < stops) {
            takeover = std::max(takeover, stops);
        }
    }
    return takeover;
}

} // namespace

void stopAllVoices() {
    for (VoiceSlot& voice : engineState().voices) {
        if (voice.inUse) {
            releaseVoice(voice);
        }
    }
}

void releaseFinishedVoices() {
    for (VoiceSlot& voice : engineState().voices) {
        if (voice.inUse && ma_sound_at_end(&voice.sound)) {
            releaseVoice(voice);
        }
    }
}

void stopPreview() {
    Preview& preview = engineState().preview;
    if (preview.active) {
        ma_sound_stop(&preview.sound);
        ma_sound_uninit(&preview.sound);
        ma_audio_buffer_ref_uninit(&preview.view);
        preview.active = false;
    }
}

void stopPlaybackOfClip(int clip) {
    EngineState& state = engineState();
    for (VoiceSlot& voice : state.voices) {
        if (voice.inUse && voice.clip == clip) {
            releaseVoice(voice);
        }
    }
    if (state.preview.active && state.preview.clip == clip) {
        stopPreview();
    }
}

double transportPosition() {
    EngineState& state = engineState();
    OutputSlot& main = mainOutput();
    if (!state.transport.running || !main.inUse) {
        return state.transport.startPosition;
    }
    auto now = static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&main.soundEngine));
    // Before the start frame (the start lead) the position lies just before the start position, so that a
    // caller can tell how long the output still takes to reach it.
    std::int64_t elapsed = now - static_cast<std::int64_t>(outputLatency(main.soundEngine)) - main.startClock;
    return state.transport.startPosition +
           static_cast<double>(elapsed) / static_cast<double>(ma_engine_get_sample_rate(&main.soundEngine));
}

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_schedule(const char* clip, const char* lane, double clip_time, double position, double crop,
                           double heard) {
    EngineState& state = engineState();
    int clipIndex = findClip(clip);
    if (clipIndex < 0) {
        return -1;
    }
    LaneSlot* laneSlot = findOrCreateLane(lane, true);
    if (laneSlot == nullptr) {
        return -1;
    }
    if (std::isnan(clip_time) || std::isnan(position) || std::isnan(crop) || std::isnan(heard)) {
        return -1;
    }
    double t = clampedSeconds(clip_time);
    double p = clampedSeconds(position);
    double c = clampedSeconds(crop);
    double h = clampedSeconds(heard);
    OutputSlot& output = state.outputs[laneSlot->outputSlot];
    const ClipSlot& source = state.clips[clipIndex];

    ma_uint64 total = source.frames;
    ma_uint64 cropped = c > 0 ? framesOf(c) : 0;
    if (cropped >= total) {
        return 0;
    }
    ma_uint64 wanted = h > 0 ? framesOf(h) : total - cropped;
    ma_uint64 audible = cropped + wanted <= total ? wanted : total - cropped;
    if (p >= t + static_cast<double>(audible) / kSampleRate) {
        return 0;
    }
    releaseFinishedVoices();
    int voiceIndex = freeVoiceSlot();
    if (voiceIndex < 0) {
        return -1;
    }
    ma_uint64 skipped = p > t ? framesOf(p - t) : 0;
    if (skipped >= audible) {
        return 0;
    }
    std::int64_t delay = t > p ? static_cast<std::int64_t>(framesOf(t - p)) : 0;
    VoiceSlot& voice = state.voices[voiceIndex];
    const auto laneIndex = static_cast<int>(laneSlot - state.lanes);
    if (startVoice(voice, output, *laneSlot, source.samples + (cropped + skipped) * 2, audible - skipped,
                   output.startClock + delay,
                   takeoverFrame(clipIndex, laneIndex, laneSlot->outputSlot)) != 0) {
        return -1;
    }
    voice.clip = clipIndex;
    voice.lane = laneIndex;
    voice.output = laneSlot->outputSlot;
    voice.inUse = true;
    return 0;
}

VN_API int32_t vn_start(double position) {
    EngineState& state = engineState();
    double start = std::isnan(position) ? 0.0 : clampedSeconds(position);
    // Started again from where it runs from, the transport keeps its time line: what is scheduled next
    // continues in step with what is being heard, and the click (placed by that time line alone) sounds on.
    bool continuing = state.transport.running && start == state.transport.startPosition;
    if (continuing) {
        releaseFinishedVoices();
        handOverVoices();
        return state.click.active ? 0 : startMetronome();
    }
    stopAllVoices();
    stopMetronome();
    for (OutputSlot& slot : state.outputs) {
        if (slot.inUse) {
            slot.startClock = static_cast<std::int64_t>(ma_engine_get_time_in_pcm_frames(&slot.soundEngine) +
                                                        startLead(slot.soundEngine));
        }
    }
    state.transport.startPosition = start;
    state.transport.running = true;
    return startMetronome();
}

VN_API void vn_stop(void) {
    engineState().transport.running = false;
    stopPreview();
    stopAllVoices();
    stopMetronome();
}

VN_API double vn_position(void) {
    return transportPosition();
}

VN_API int32_t vn_running(void) {
    return engineState().transport.running ? 1 : 0;
}

VN_API int32_t vn_sample_rate(void) {
    return static_cast<int32_t>(kSampleRate);
}

VN_API int32_t vn_preview(const char* clip) {
    EngineState& state = engineState();
    int clipIndex = findClip(clip);
    OutputSlot& main = mainOutput();
    if (clipIndex < 0 || !main.inUse) {
        return -1;
    }
    stopPreview();
    Preview& preview = state.preview;
    const ClipSlot& source = state.clips[clipIndex];
    if (ma_audio_buffer_ref_init(ma_format_f32, 2, source.samples, source.frames, &preview.view) !=
        MA_SUCCESS) {
        return -1;
    }
    if (ma_sound_init_from_data_source(&main.soundEngine, &preview.view,
                                       MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_SPATIALIZATION, nullptr,
                                       &preview.sound) != MA_SUCCESS) {
        ma_audio_buffer_ref_uninit(&preview.view);
        return -1;
    }
    if (main.meterActive) {
        ma_node_attach_output_bus(&preview.sound, 0, &main.meter.base, 0);
    }
    if (ma_sound_start(&preview.sound) != MA_SUCCESS) {
        ma_sound_uninit(&preview.sound);
        ma_audio_buffer_ref_uninit(&preview.view);
        return -1;
    }
    preview.clip = clipIndex;
    preview.active = true;
    return 0;
}

VN_API void vn_preview_stop(void) {
    stopPreview();
}

VN_API int32_t vn_voice_count(void) {
    releaseFinishedVoices();
    return vn_voice_count_raw();
}

VN_API int32_t vn_voice_count_raw(void) {
    int32_t count = 0;
    for (const VoiceSlot& voice : engineState().voices) {
        count += voice.inUse ? 1 : 0;
    }
    return count;
}

VN_API int32_t vn_voice_playing(int32_t index) {
    if (index < 0 || index >= kVoiceSlots || !engineState().voices[index].inUse) {
        return -1;
    }
    ma_sound& sound = engineState().voices[index].sound;
    ma_uint64 now = ma_node_graph_get_time(ma_node_get_node_graph(&sound));
    bool playing = ma_node_get_state(&sound) == ma_node_state_started &&
                   ma_node_get_state_time(&sound, ma_node_state_started) <= now &&
                   ma_node_get_state_time(&sound, ma_node_state_stopped) > now;
    return playing ? 1 : 0;
}

VN_API int32_t vn_voice_at_end(int32_t index) {
    if (index < 0 || index >= kVoiceSlots || !engineState().voices[index].inUse) {
        return -1;
    }
    return ma_sound_at_end(&engineState().voices[index].sound) ? 1 : 0;
}

} // extern "C"
