#include "sample_range.h"

#include <cstring>

namespace vensara::audio {

namespace {

// Lanes in the compiler's vector extension: packed minimum and maximum on every target we build for, where
// a scalar loop of comparisons stays scalar unless NaN and signed zeros are given up. Four lanes everywhere;
// eight where the processor has AVX2, chosen at run time. Not on Windows, where GCC does not align the
// stack for spilled 32-byte registers.
typedef float Lanes4 __attribute__((vector_size(16)));
#if defined(__x86_64__) && !defined(_WIN32)
#define VENSARA_WIDE_LANES 1
typedef float Lanes8 __attribute__((vector_size(32)));
#endif

template <class Lanes>
[[gnu::always_inline]] inline void widenWith(SampleRange& range, const float* samples, std::size_t count) {
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(float);
    constexpr std::size_t kStride =
        4 * kLanes; // four independent accumulators hide the instructions' latency
    std::size_t i = 0;
    if (count >= kStride) {
        Lanes low0;
        Lanes high0;
        for (std::size_t k = 0; k < kLanes; ++k) {
            low0[k] = range.low;
            high0[k] = range.high;
        }
        Lanes low1 = low0, low2 = low0, low3 = low0;
        Lanes high1 = high0, high2 = high0, high3 = high0;
        for (; i + kStride <= count; i += kStride) {
            Lanes a, b, c, d;
            std::memcpy(&a, samples + i, sizeof a);
            std::memcpy(&b, samples + i + kLanes, sizeof b);
            std::memcpy(&c, samples + i + 2 * kLanes, sizeof c);
            std::memcpy(&d, samples + i + 3 * kLanes, sizeof d);
            low0 = a < low0 ? a : low0;
            high0 = a > high0 ? a : high0;
            low1 = b < low1 ? b : low1;
            high1 = b > high1 ? b : high1;
            low2 = c < low2 ? c : low2;
            high2 = c > high2 ? c : high2;
            low3 = d < low3 ? d : low3;
            high3 = d > high3 ? d : high3;
        }
        low0 = low1 < low0 ? low1 : low0;
        low2 = low3 < low2 ? low3 : low2;
        low0 = low2 < low0 ? low2 : low0;
        high0 = high1 > high0 ? high1 : high0;
        high2 = high3 > high2 ? high3 : high2;
        high0 = high2 > high0 ? high2 : high0;
        // Folded in halves: a chain of scalar comparisons lane by lane would cost more than the loop above
        // on a block of the summary.
        Lanes4 low;
        Lanes4 high;
        if constexpr (kLanes == 8) {
            Lanes4 lowFirst = __builtin_shufflevector(low0, low0, 0, 1, 2, 3);
            Lanes4 lowSecond = __builtin_shufflevector(low0, low0, 4, 5, 6, 7);
            Lanes4 highFirst = __builtin_shufflevector(high0, high0, 0, 1, 2, 3);
            Lanes4 highSecond = __builtin_shufflevector(high0, high0, 4, 5, 6, 7);
            low = lowSecond < lowFirst ? lowSecond : lowFirst;
            high = highSecond > highFirst ? highSecond : highFirst;
        } else {
            low = low0;
            high = high0;
        }
        Lanes4 lowSwapped = __builtin_shufflevector(low, low, 2, 3, 0, 1);
        Lanes4 highSwapped = __builtin_shufflevector(high, high, 2, 3, 0, 1);
        low = lowSwapped < low ? lowSwapped : low;
        high = highSwapped > high ? highSwapped : high;
        lowSwapped = __builtin_shufflevector(low, low, 1, 0, 3, 2);
        highSwapped = __builtin_shufflevector(high, high, 1, 0, 3, 2);
        low = lowSwapped < low ? lowSwapped : low;
        high = highSwapped > high ? highSwapped : high;
        // The accumulators started from the range, so they already include it.
        range.low = low[0];
        range.high = high[0];
    }
    for (; i < count; ++i) {
        range.low = samples[i] < range.low ? samples[i] : range.low;
        range.high = samples[i] > range.high ? samples[i] : range.high;
    }
}

template <class Lanes>
[[gnu::always_inline]] inline void summariseWith(const float* samples, std::size_t blocks,
                                                 std::size_t blockSamples, float* ranges) {
    for (std::size_t block = 0; block < blocks; ++block) {
        SampleRange range{0.0f, 0.0f};
        widenWith<Lanes>(range, samples + block * blockSamples, blockSamples);
        ranges[2 * block] = range.low;
        ranges[2 * block + 1] = range.high;
    }
}

#ifdef VENSARA_WIDE_LANES
[[gnu::target("avx2")]] void widenWide(SampleRange& range, const float* samples, std::size_t count) {
    widenWith<Lanes8>(range, samples, count);
}

[[gnu::target("avx2")]] void summariseWide(const float* samples, std::size_t blocks, std::size_t blockSamples,
                                           float* ranges) {
    summariseWith<Lanes8>(samples, blocks, blockSamples, ranges);
}
#endif

} // namespace

void widenRange(SampleRange& range, const float* samples, std::size_t count) {
#ifdef VENSARA_WIDE_LANES
    if (__builtin_cpu_supports("avx2")) {
        widenWide(range, samples, count);
        return;
    }
#endif
    widenWith<Lanes4>(range, samples, count);
}

void summariseBlocks(const float* samples, std::size_t blocks, std::size_t blockSamples, float* ranges) {
#ifdef VENSARA_WIDE_LANES
    if (__builtin_cpu_supports("avx2")) {
        summariseWide(samples, blocks, blockSamples, ranges);
        return;
    }
#endif
    summariseWith<Lanes4>(samples, blocks, blockSamples, ranges);
}

} // namespace vensara::audio
