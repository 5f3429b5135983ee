/*
 * Synthesises the metronome click and places it on an output by that output's own clock.
 * startMetronome ties the data source to the clock and the transport's start position, wraps it in
 * a sound and connects that to the output, through a router where the route needs one. For each
 * block the source takes one copy of the atomic settings, turns every frame into a timeline time
 * and derives beat, accent and sample from that alone. No beat counter is carried along, so
 * changed settings apply from the next block. The exported functions store settings, and a changed
 * route restarts a running click.
 */
#include "click.h"

#include "engine_state.h"
#include "graph_nodes.h"
#include "outputs.h"
#include "texts.h"

#include <vensara_audio.h>

#include <cmath>
#include <cstring>

namespace vensara::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// Multiples of 1000 Hz, so 3110 to 11710 Hz; being no whole multiples of it, they sound metallic
// rather than as one pitch.
constexpr double kPartialRatios[8] = {3.11, 4.07, 5.13, 6.37, 7.59, 8.81, 10.13, 11.71};

// The settings as one block reads them: the control thread may change any of them between blocks.
struct ClickParams {
    // Seconds from one beat to the next.
    double beatLength;
    // Seconds after a beat during which its click sounds.
    double window;
    // Timeline seconds of the first beat; earlier times are silent.
    double origin;
    // The number of the beat at the origin, from which its place in the bar follows.
    std::int64_t beatIndex;
    std::int32_t beatsPerBar;
    float volume;
    bool enabled;
    bool cymbal;
};

ClickParams paramsNow(const MetronomeSettings& settings) {
    ClickParams params{};
    double bpm = settings.bpm.load(std::memory_order_relaxed);
    double beatUnit = settings.beatUnit.load(std::memory_order_relaxed);
    // The tempo counts quarter notes: 120 bpm gives 0.5 s for a beat unit of 4 and 0.25 s for 8.
    params.beatLength = 60.0 / (beatUnit * bpm * 0.25);
    params.cymbal = settings.cymbal.load(std::memory_order_relaxed) != 0;
    params.window = params.cymbal ? 0.6 : 0.05;
    params.origin = settings.originSeconds.load(std::memory_order_relaxed);
    params.beatIndex = settings.beatIndex.load(std::memory_order_relaxed);
    params.beatsPerBar = settings.beatsPerBar.load(std::memory_order_relaxed);
    params.volume = settings.volume.load(std::memory_order_relaxed);
    params.enabled = settings.clickEnabled.load(std::memory_order_relaxed) != 0;
    return params;
}

// A value in [0, 2^21) from the frame number, one of two independent streams.
double noiseStream(ma_uint64 frame, ma_uint64 multiplier, ma_uint64 increment) {
    // Depends on the frame number alone, so the noise needs no generator state. The products wrap
    // modulo 2^64, and the shifts fold high bits into low ones so that neighbouring frames differ
    // widely.
    ma_uint64 a = frame * multiplier + increment;
    a ^= a >> 33;
    a *= 0xFF51AFD7ED558CCDull;
    a ^= a >> 33;
    return static_cast<double>((a >> 11) & 0x1FFFFF);
}

double beepSample(double phase, bool accented, float volume) {
    double frequency = accented ? 1500.0 : 1000.0;
    // A linear rise over 2 ms avoids a hard edge, then the level decays from 1. At the window's
    // end of 0.05 s it is exp(-5.76), about 0.003, so the cut there is hardly heard.
    double envelope = phase < 0.002 ? phase / 0.002 : std::exp(-(phase - 0.002) * 120.0);
    return std::sin(kTwoPi * frequency * phase) * envelope * 0.22 * volume;
}

double cymbalSample(double phase, bool accented, float volume, ma_uint64 frame) {
    double tone = 0.0;
    for (double ratio : kPartialRatios) {
        tone += std::sin(kTwoPi * 1000.0 * ratio * phase);
    }
    // Eight sines sum to at most 8, so this brings the tone back within -1 to 1.
    tone *= 0.125;
    double a = noiseStream(frame, 0x5851F42D4C957F2Dull, 0x14057B7EF767814Full);
    double b = noiseStream(frame, 0x6A3DAD3D18167A3Bull, 0x1CFB5806DD27FED6ull);
    // Each stream is scaled from [0, 2^21) to [-1, 1): 0 becomes -1 and 1048576 becomes 0.
    // Averaging the two favours values near 0.
    double noise = 0.5 * (a * (1.0 / 1048576.0) - 1.0) + 0.5 * (b * (1.0 / 1048576.0) - 1.0);
    double attack = phase < 0.0012 ? phase / 0.0012 : 1.0;
    double e1 = std::exp(-90.0 * phase);
    // An accent rings longer: after 0.3 s it is at about 0.12, an ordinary beat at 0.011.
    double e2 = std::exp((accented ? -7.0 : -15.0) * phase);
    // The mix moves from tone to noise as e1 fades: both weigh 0.56 at first, later 0.26 for tone
    // and 0.76 for noise.
    return e2 * ((0.76 - 0.2 * e1) * noise + (0.3 * e1 + 0.26) * tone) * attack * 0.9 * 0.62 * volume;
}

// The click at the timeline time `time`, which is frame `frame` of the click.
float clickSample(const ClickParams& params, ma_uint64 frame, double time) {
    // The comparisons are negated so that a NaN also ends in silence.
    if (!params.enabled || !(params.beatLength > 0.0) || !std::isfinite(params.beatLength) ||
        !(time >= params.origin)) {
        return 0.0f;
    }
    double sinceOrigin = time - params.origin;
    // With the origin at 1.0 and beats of 0.5 s, time 2.02 is 1.02 after it: beat 2, phase 0.02,
    // within either voice's window.
    double beat = std::floor(sinceOrigin / params.beatLength);
    double phase = sinceOrigin - beat * params.beatLength;
    // Where a beat is shorter than the window, as at 120 quarter notes with the cymbal's 0.6 s,
    // the next beat cuts the sound off.
    if (!(phase < params.window)) {
        return 0.0f;
    }
    // In floating point, so that no beat count, however far from the origin, overflows an integer.
    std::int64_t bar = params.beatsPerBar;
    // Both parts are reduced before they are added, which keeps the sum small. In a bar of 4 with
    // origin index 3, beat 5 gives (1 + 3) % 4 = 0, an accent. The bar length must not be 0;
    // vn_settings stores only positive ones.
    auto beatInBar =
        (static_cast<std::int64_t>(std::fmod(beat, static_cast<double>(bar))) + params.beatIndex % bar) % bar;
    bool accented = beatInBar == 0;
    double sample = params.cymbal ? cymbalSample(phase, accented, params.volume, frame)
                                  : beepSample(phase, accented, params.volume);
    return static_cast<float>(sample);
}

ma_result readClick(ma_data_source* dataSource, void* framesOut, ma_uint64 frameCount,
                    ma_uint64* framesRead) {
    // This cast needs the data source base to stay the first member of ClickSource.
    auto* click = reinterpret_cast<ClickSource*>(dataSource);
    ClickParams params = paramsNow(*click->settings);
    // Negative before the anchor: with the next frame at 47900 and the anchor at 48000, the
    // block's first 100 frames stay silent.
    std::int64_t first = click->clock.nextFrame() - click->anchor;
    auto* out = static_cast<float*>(framesOut);
    // Advanced before the return for a disabled click, so that one switched on later is still in
    // time.
    click->clock.advance(frameCount);
    *framesRead = frameCount;
    if (!params.enabled) {
        std::memset(out, 0, frameCount * 2 * sizeof(float));
        return MA_SUCCESS;
    }
    for (ma_uint64 i = 0; i < frameCount; ++i) {
        std::int64_t frame = first + static_cast<std::int64_t>(i);
        float sample = 0.0f;
        if (frame >= 0) {
            // Computed afresh from the whole frame number, so rounding errors do not add up over a
            // long run.
            double time = static_cast<double>(frame) / kSampleRate + click->startSeconds;
            sample = clickSample(params, static_cast<ma_uint64>(frame), time);
        }
        out[2 * i] = sample;
        out[2 * i + 1] = sample;
    }
    return MA_SUCCESS;
}

// Must match what readClick writes, interleaved stereo floats, because the sound reads the source
// by this description.
ma_result clickFormat(ma_data_source*, ma_format* format, ma_uint32* channels, ma_uint32* sampleRate,
                      ma_channel*, size_t) {
    *format = ma_format_f32;
    *channels = 2;
    *sampleRate = kSampleRate;
    return MA_SUCCESS;
}

// No seek, cursor or length: the click is placed by the output's clock and never ends.
ma_data_source_vtable clickVtable = {readClick, nullptr, clickFormat, nullptr, nullptr, nullptr, 0};

void releaseClickRouter(Click& click) {
    if (click.routerActive) {
        ma_node_uninit(&click.router.base, nullptr);
        click.routerActive = false;
    }
}

void attachClick(Click& click, OutputSlot& slot, const MetronomeRoute& route) {
    ma_node* target = outputTarget(slot);
    // A first channel the output does not have falls back to 0, as with channel 4 on a stereo
    // device.
    int first = static_cast<ma_uint32>(route.firstChannel) < slot.channels ? route.firstChannel : 0;
    if (routerNeeded(first, route.width, slot.channels) &&
        initRouter(click.router, ma_engine_get_node_graph(&slot.soundEngine), slot.channels, first,
                   route.width) == MA_SUCCESS) {
        click.routerActive = true;
        ma_node_attach_output_bus(&click.router.base, 0, target, 0);
        ma_node_attach_output_bus(&click.sound, 0, &click.router.base, 0);
        return;
    }
    // Also reached when the router cannot be made: the click is then heard on the output's normal
    // path instead of being lost.
    ma_node_attach_output_bus(&click.sound, 0, target, 0);
}

} // namespace

int startMetronome() {
    EngineState& state = engineState();
    // Sound, source and router live in one shared Click, so the old ones must be released before
    // they are initialised again.
    stopMetronome();
    int slotIndex = openOutputSlot(state.metronomeRoute.deviceId);
    if (slotIndex < 0) {
        return -1;
    }
    OutputSlot& slot = state.outputs[slotIndex];
    Click& click = state.click;

    ma_data_source_config sourceConfig = ma_data_source_config_init();
    sourceConfig.vtable = &clickVtable;
    if (ma_data_source_init(&sourceConfig, &click.source.base) != MA_SUCCESS) {
        return -1;
    }
    click.source.settings = &state.metronome;
    // The output's frame startClock sounds the timeline position startPosition; both must be set
    // before the sound starts and the audio thread reads them.
    click.source.anchor = slot.startClock;
    click.source.startSeconds = state.transport.startPosition;
    click.source.clock.reset(ma_engine_get_node_graph(&slot.soundEngine));

    ma_sound_config config = ma_sound_config_init_2(&slot.soundEngine);
    config.pDataSource = &click.source.base;
    config.channelsOut = 2;
    config.flags = MA_SOUND_FLAG_STREAM | MA_SOUND_FLAG_NO_PITCH | MA_SOUND_FLAG_NO_SPATIALIZATION |
                   MA_SOUND_FLAG_NO_DEFAULT_ATTACHMENT;
    if (ma_sound_init_ex(&slot.soundEngine, &config, &click.sound) != MA_SUCCESS) {
        ma_data_source_uninit(&click.source.base);
        return -1;
    }
    attachClick(click, slot, state.metronomeRoute);

    // Started a block ahead of its anchor: the graph starts sounds on block boundaries only, and the source
    // itself keeps silent until the anchor frame.
    std::int64_t block = slot.soundEngine.nodeGraph.processingSizeInFrames;
    // For blocks of 480 and an anchor of 48000 this is 47521. Exactly one block boundary lies from
    // there to the anchor, so the sound begins no later than its first audible frame.
    std::int64_t soundStart = block > 0 ? slot.startClock - (block - 1) : 0;
    ma_sound_set_start_time_in_pcm_frames(&click.sound,
                                          static_cast<ma_uint64>(soundStart > 0 ? soundStart : 0));
    if (ma_sound_start(&click.sound) != MA_SUCCESS) {
        ma_sound_uninit(&click.sound);
        ma_data_source_uninit(&click.source.base);
        releaseClickRouter(click);
        return -1;
    }
    // Tells stopMetronome that sound and source both exist; the failure paths above release what
    // they made themselves.
    click.active = true;
    return 0;
}

void stopMetronome() {
    Click& click = engineState().click;
    if (click.active) {
        // The sound goes before the source it reads from and the router it feeds.
        ma_sound_stop(&click.sound);
        ma_sound_uninit(&click.sound);
        ma_data_source_uninit(&click.source.base);
        click.active = false;
    }
    releaseClickRouter(click);
}

} // namespace vensara::audio

using namespace vensara::audio;

extern "C" {

VN_API int32_t vn_settings(double bpm, int32_t click_enabled, int32_t beats_per_bar, int32_t beat_unit,
                           float volume) {
    MetronomeSettings& settings = engineState().metronome;
    // A NaN fails these comparisons too, giving 120 bpm here and volume 0 below. The bar length is
    // returned so that the caller learns of a fallback to 4.
    settings.bpm.store(bpm > 0.0 ? bpm : 120.0, std::memory_order_relaxed);
    settings.volume.store(volume > 0.0f ? (volume < 1.0f ? volume : 1.0f) : 0.0f, std::memory_order_relaxed);
    settings.clickEnabled.store(click_enabled, std::memory_order_relaxed);
    settings.beatsPerBar.store(beats_per_bar > 0 ? beats_per_bar : 4, std::memory_order_relaxed);
    settings.beatUnit.store(beat_unit > 0 ? beat_unit : 4, std::memory_order_relaxed);
    return settings.beatsPerBar.load(std::memory_order_relaxed);
}

VN_API int32_t vn_click_voice(int32_t cymbal) {
    int32_t voice = cymbal != 0 ? 1 : 0;
    engineState().metronome.cymbal.store(voice, std::memory_order_relaxed);
    return voice;
}

VN_API int64_t vn_beat_origin(double origin, int64_t beat_index) {
    MetronomeSettings& settings = engineState().metronome;
    // Kept from being negative, so that the remainder in clickSample is a valid place in the bar.
    int64_t index = beat_index > 0 ? beat_index : 0;
    settings.beatIndex.store(index, std::memory_order_relaxed);
    settings.originSeconds.store(origin > 0.0 ? origin : 0.0, std::memory_order_relaxed);
    return index;
}

VN_API int32_t vn_metronome_route(const char* device_id, int32_t first_channel, int32_t width) {
    EngineState& state = engineState();
    MetronomeRoute& route = state.metronomeRoute;
    char id[kDeviceIdBytes];
    normaliseDeviceId(device_id, id);
    int32_t first = first_channel < 0 ? 0 : first_channel;
    int32_t lanes = (width == 1 || width == 2) ? width : 2;
    // An unchanged route leaves a running click alone, as a restart would interrupt it.
    if (std::strcmp(id, route.deviceId) == 0 && first == route.firstChannel && lanes == route.width) {
        return 0;
    }
    std::strcpy(route.deviceId, id);
    route.firstChannel = first;
    route.width = lanes;
    if (openOutputSlot(route.deviceId) < 0) {
        return -1;
    }
    // With the transport stopped, the route is only stored and its output opened.
    return state.transport.running ? startMetronome() : 0;
}

} // extern "C"
