#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// Timed rounds for the benchmarks that print ratios of ours against a baseline on the same data.
namespace vensara::bench {

// One way of doing the work: `prepare` brings the data to its starting state, `run` is what is timed.
struct Contender {
    std::function<void()> prepare;
    std::function<void()> run;
    std::vector<double> seconds;
};

// The median of each contender's runs, in seconds. The contenders take turns, so that a change of load on the
// machine reaches all of them alike; the first round warms caches and is not counted.
inline std::vector<double> medianSeconds(std::vector<Contender>& contenders, int runs = 21) {
    using Clock = std::chrono::steady_clock;
    for (int round = 0; round <= runs; ++round) {
        for (Contender& contender : contenders) {
            contender.prepare();
            const auto start = Clock::now();
            contender.run();
            if (round > 0) {
                contender.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            }
        }
    }
    std::vector<double> medians;
    for (Contender& contender : contenders) {
        std::sort(contender.seconds.begin(), contender.seconds.end());
        medians.push_back(contender.seconds[contender.seconds.size() / 2]);
    }
    return medians;
}

inline void reportRatio(const char* what, double ours, double floor, double target) {
    std::printf("%-58s %6.2fx  (target <= %.1fx)\n", what, ours / floor, target);
}

} // namespace vensara::bench
