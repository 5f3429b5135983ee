/*
 * Two custom miniaudio nodes: one places a stereo signal on chosen channels of an output, the
 * other measures the level of what passes. The graph calls their process functions for each block,
 * while the init functions set a node's own fields before registering it. Route and peak are
 * atomics, so either can be changed or read while audio runs.
 */
#include "graph_nodes.h"

#include "sample_range.h"

#include <cstring>

namespace vensara::audio {

namespace {

// Both numbers go through 32 bits first, so a negative one cannot spread its sign into the other
// half. Channel 2 with width 2 packs to 0x0000000200000002.
ma_uint64 packRoute(int firstChannel, int width) {
    return (static_cast<ma_uint64>(static_cast<ma_uint32>(firstChannel)) << 32) |
           static_cast<ma_uint32>(width);
}

void processRouter(ma_node* node, const float** framesIn, ma_uint32* frameCountIn, float** framesOut,
                   ma_uint32* frameCountOut) {
    auto* router = reinterpret_cast<ChannelRouterNode*>(node);
    ma_uint32 frames = *frameCountIn < *frameCountOut ? *frameCountIn : *frameCountOut;
    *frameCountIn = frames;
    *frameCountOut = frames;

    ma_uint64 route = router->route.load(std::memory_order_relaxed);
    ma_uint32 first = static_cast<ma_uint32>(route >> 32);
    ma_uint32 width = static_cast<ma_uint32>(route & 0xFFFFFFFFu);
    std::size_t channels = router->outChannels;
    const float* in = framesIn[0];
    float* out = framesOut[0];
    // The loops below write at most two channels of each frame, so the rest must be silent
    // already; a route that starts past the last channel leaves the whole block silent.
    std::memset(out, 0, frames * channels * sizeof(float));
    if (first >= channels) {
        return;
    }
    // The route is decided once per block; each case is then one plain loop over the frames.
    float* to = out + first;
    // The mono sum is halved so that two full-scale channels stay within full scale: 0.8 and 0.4
    // give 0.6.
    if (width < 2) {
        for (ma_uint32 frame = 0; frame < frames; ++frame) {
            to[frame * channels] = (in[2 * frame] + in[2 * frame + 1]) * 0.5f;
        }
    } else if (first + 1 < channels) {
        for (ma_uint32 frame = 0; frame < frames; ++frame) {
            to[frame * channels] = in[2 * frame];
            to[frame * channels + 1] = in[2 * frame + 1];
        }
    } else {
        // The pair starts on the last channel, so only its left side fits. The right sample would
        // land on channel 0 of the next frame and, after the last frame, beyond the buffer.
        for (ma_uint32 frame = 0; frame < frames; ++frame) {
            to[frame * channels] = in[2 * frame];
        }
    }
}

// A pass-through node (see its vtable): miniaudio mixes its input straight into the buffer that goes on to
// the endpoint and hands it over as both input and output, so the samples are already in place and the
// meter only reads them. That saves a buffer and a copy per block on every output.
void processMeter(ma_node* node, const float** framesIn, ma_uint32* frameCountIn, float**,
                  ma_uint32* frameCountOut) {
    auto* meter = reinterpret_cast<LevelMeterNode*>(node);
    ma_uint32 frames = *frameCountIn < *frameCountOut ? *frameCountIn : *frameCountOut;
    *frameCountIn = frames;
    *frameCountOut = frames;

    std::size_t samples = static_cast<std::size_t>(frames) * meter->channels;
    SampleRange range{0.0f, 0.0f};
    widenRange(range, framesIn[0], samples);
    // The range starts at 0 on both sides, so low is never positive and its negation is a
    // magnitude: -0.9 to 0.5 gives 0.9.
    raisePeak(meter->peak, -range.low > range.high ? -range.low : range.high);
}

// The router must not be flagged as pass-through: it clears its output before reading its input,
// and the two may differ in width.
ma_node_vtable routerVtable = {processRouter, nullptr, 1, 1, 0};
ma_node_vtable meterVtable = {processMeter, nullptr, 1, 1, MA_NODE_FLAG_PASSTHROUGH};

} // namespace

// A stereo pair at channel 0 of a two-channel output already has the right layout. Width 1 still
// needs the router there, for the mono sum.
bool routerNeeded(int firstChannel, int width, ma_uint32 channels) {
    return !(firstChannel == 0 && width >= 2 && channels == 2);
}

ma_result initRouter(ChannelRouterNode& router, ma_node_graph* graph, ma_uint32 outChannels, int firstChannel,
                     int width) {
    router.outChannels = outChannels;
    router.route.store(packRoute(firstChannel, width), std::memory_order_relaxed);
    ma_uint32 inputChannels[1] = {2};
    ma_uint32 outputChannels[1] = {outChannels};
    ma_node_config config = ma_node_config_init();
    config.vtable = &routerVtable;
    config.pInputChannels = inputChannels;
    config.pOutputChannels = outputChannels;
    return ma_node_init(graph, &config, nullptr, &router.base);
}

// May be called while the node is processing: a block loads the route once, so a change takes
// effect from a later block.
void setRouterRoute(ChannelRouterNode& router, int firstChannel, int width) {
    router.route.store(packRoute(firstChannel, width), std::memory_order_relaxed);
}

ma_result initMeter(LevelMeterNode& meter, ma_node_graph* graph, ma_uint32 channels) {
    meter.peak.store(0.0f, std::memory_order_relaxed);
    meter.channels = channels;
    ma_uint32 busChannels[1] = {channels};
    ma_node_config config = ma_node_config_init();
    config.vtable = &meterVtable;
    config.pInputChannels = busChannels;
    config.pOutputChannels = busChannels;
    return ma_node_init(graph, &config, nullptr, &meter.base);
}

// A failed exchange reloads `old`, so the loop ends once the stored peak is at least `value`:
// raising 0.3 to 0.5 stops if another thread has stored 0.7 meanwhile.
void raisePeak(std::atomic<float>& peak, float value) {
    float old = peak.load(std::memory_order_relaxed);
    while (value > old && !peak.compare_exchange_weak(old, value, std::memory_order_relaxed)) {
    }
}

// Reading and clearing are one step, so a peak raised between them cannot be lost; each call gives
// the largest value since the one before.
float takePeak(std::atomic<float>& peak) {
    return peak.exchange(0.0f, std::memory_order_relaxed);
}

} // namespace vensara::audio
