// The smallest and largest of a run of samples, for waveform peaks and level meters. Plain comparisons
// throughout, so NaN never wins and a zero bound stays +0: the result is the same whatever the grouping.
#pragma once

#include <cstddef>

namespace vensara::audio {

struct SampleRange {
    float low;
    float high;
};

// Lowers `range.low` and raises `range.high` to the smallest and largest of `count` samples.
void widenRange(SampleRange& range, const float* samples, std::size_t count);

// Writes the (low, high) of each of `blocks` consecutive runs of `blockSamples` samples, each starting from
// a zero range, to `ranges`: one call for a whole decoded piece, while it is still in the cache.
void summariseBlocks(const float* samples, std::size_t blocks, std::size_t blockSamples, float* ranges);

} // namespace vensara::audio
