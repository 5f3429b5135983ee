#include "graph_nodes.h"

#include <cmath>

namespace vensara::audio {

namespace {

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
    ma_uint32 channels = router->outChannels;
    const float* in = framesIn[0];
    float* out = framesOut[0];
    for (ma_uint32 frame = 0; frame < frames; ++frame) {
        float* outFrame = out + static_cast<std::size_t>(frame) * channels;
        for (ma_uint32 c = 0; c < channels; ++c) {
            outFrame[c] = 0.0f;
        }
        float left = in[2 * frame];
        float right = in[2 * frame + 1];
        if (width >= 2) {
            if (first < channels) {
                outFrame[first] = left;
            }
            if (first + 1 < channels) {
                outFrame[first + 1] = right;
            }
        } else if (first < channels) {
            outFrame[first] = (left + right) * 0.5f;
        }
    }
}

void processMeter(ma_node* node, const float** framesIn, ma_uint32* frameCountIn, float** framesOut,
                  ma_uint32* frameCountOut) {
    auto* meter = reinterpret_cast<LevelMeterNode*>(node);
    ma_uint32 frames = *frameCountIn < *frameCountOut ? *frameCountIn : *frameCountOut;
    *frameCountIn = frames;
    *frameCountOut = frames;

    std::size_t samples = static_cast<std::size_t>(frames) * meter->channels;
    const float* in = framesIn[0];
    float* out = framesOut[0];
    float peak = 0.0f;
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = in[i];
        float magnitude = std::fabs(in[i]);
        if (magnitude > peak) {
            peak = magnitude;
        }
    }
    raisePeak(meter->peak, peak);
}

ma_node_vtable routerVtable = {processRouter, nullptr, 1, 1, 0};
ma_node_vtable meterVtable = {processMeter, nullptr, 1, 1, 0};

} // namespace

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

void raisePeak(std::atomic<float>& peak, float value) {
    float old = peak.load(std::memory_order_relaxed);
    while (value > old && !peak.compare_exchange_weak(old, value, std::memory_order_relaxed)) {
    }
}

float takePeak(std::atomic<float>& peak) {
    return peak.exchange(0.0f, std::memory_order_relaxed);
}

} // namespace vensara::audio
