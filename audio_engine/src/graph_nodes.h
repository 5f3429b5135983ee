// The two custom graph nodes: the channel router in front of an output and the level meter before its
// endpoint. Both run on the device thread with no allocation or lock, and decide their case once per block.
#pragma once

#include "engine_state.h"

namespace vensara::audio {

// Whether a two-channel path needs a router to reach `channels` output channels from `firstChannel`.
bool routerNeeded(int firstChannel, int width, ma_uint32 channels);

ma_result initRouter(ChannelRouterNode& router, ma_node_graph* graph, ma_uint32 outChannels, int firstChannel,
                     int width);
// Changes the pair the router writes to; the device thread picks it up at its next block.
void setRouterRoute(ChannelRouterNode& router, int firstChannel, int width);

ma_result initMeter(LevelMeterNode& meter, ma_node_graph* graph, ma_uint32 channels);

// Raises a shared peak to `value` if it is larger (device threads).
void raisePeak(std::atomic<float>& peak, float value);
// Reads a shared peak and starts the next measurement (control thread).
float takePeak(std::atomic<float>& peak);

} // namespace vensara::audio
