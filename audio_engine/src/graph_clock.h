// The engine frame of the next sample a data source delivers, for sources read inside a node graph.
//
// A graph with a fixed processing size renders in chunks of that size, and its time (the endpoint's clock)
// names the first frame of the chunk being rendered until the chunk is done. A source learns the frame of
// what it delivers from that time plus what it delivered since the chunk began. Device thread only.
#pragma once

#include <miniaudio.h>

#include <cstdint>

namespace vensara::audio {

struct GraphClock {
    ma_node_graph* graph;
    ma_uint64 chunkStart;
    ma_uint64 deliveredInChunk;
    bool started;

    void reset(ma_node_graph* g) {
        graph = g;
        chunkStart = 0;
        deliveredInChunk = 0;
        started = false;
    }

    std::int64_t nextFrame() {
        ma_uint64 chunk = ma_node_graph_get_time(graph);
        if (!started || chunk != chunkStart) {
            started = true;
            chunkStart = chunk;
            deliveredInChunk = 0;
        }
        return static_cast<std::int64_t>(chunkStart + deliveredInChunk);
    }

    void advance(ma_uint64 frames) { deliveredInChunk += frames; }
};

} // namespace vensara::audio
