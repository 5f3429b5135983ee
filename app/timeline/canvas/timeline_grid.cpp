/*
 * Turns song length, pixel width and tempo map into positions and labels, with no drawing and no
 * state kept between calls. Step sizes come first: the time grid refines the ruler's step, so both
 * coarsen together as the song is squeezed. Beat labels are chosen from the lines that beatLines
 * has already thinned, and both rely on ascending x. The ruler, grid and waveform functions take a
 * visible range and begin their loops near it, while the beat functions go through their whole
 * input.
 */
#include "timeline_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vensara {

namespace {

// Must stay ascending: rulerStep takes the first entry that is long enough, and the last one
// serves as its upper limit.
constexpr std::array<Ms, 13> kRulerSteps{100,   200,   500,   1000,   2000,   5000,  10000,
                                         15000, 30000, 60000, 120000, 300000, 600000};

constexpr double kMinBeatGap = 8;
constexpr double kBarLabelGap = 26;
constexpr double kBeatLabelGap = 28;

// The first multiple k of `step` whose x (t / lengthMs × width) is not left of fromX.
Ms firstMultipleFrom(double fromX, Ms lengthMs, double width, double step) {
    // Also keeps a zero width out of the division below.
    if (fromX <= 0 || width <= 0) {
        return 0;
    }
    // Rounding down can give the multiple just left of fromX, so both callers still drop results
    // before it.
    return static_cast<Ms>(std::max(0.0, std::floor(fromX / width * static_cast<double>(lengthMs) / step)));
}

// A peak clamped to −1 … 1; a damaged (not finite) value reads as silence.
double unitPeak(float value) {
    return std::isfinite(value) ? std::clamp(static_cast<double>(value), -1.0, 1.0) : 0.0;
}

} // namespace

// Allows about one label per 100 px. For example, 60000 ms over 1200 px has room for 12 labels, so
// the span is 5000 ms and the step is 5000. Widths under 100 px count as one label.
Ms rulerStep(Ms lengthMs, double width) {
    const double units = width / 100 > 1 ? width / 100 : 1;
    const double span = static_cast<double>(lengthMs) / units;
    for (const Ms step : kRulerSteps) {
        if (static_cast<double>(step) >= span) {
            return step;
        }
    }
    return kRulerSteps.back();
}

// Starts from a fraction of the ruler's step and doubles it until lines are 12 px apart. For
// example, 60000 ms over 600 px gives a ruler step of 10000 and a base of 1000; at 10 px that is
// too tight, so the result is 2000 ms, or 20 px.
double gridSpacing(Ms lengthMs, double width) {
    const Ms step = rulerStep(lengthMs, width);
    double base = step < 5000 ? static_cast<double>(step) / 5 : step < 30000 ? 1000.0 : 10000.0;
    const double pixelsPerMs = width / static_cast<double>(std::max<Ms>(lengthMs, 1));
    // Without a positive, finite scale no doubling could ever reach 12 px.
    if (!(pixelsPerMs > 0) || !std::isfinite(pixelsPerMs)) {
        return base;
    }
    while (base * pixelsPerMs < 12) {
        base *= 2;
    }
    return base;
}

std::vector<BeatLine> beatLines(const TempoMap& tempoMap, double pixelsPerMs) {
    const std::vector<Ms>& beats = tempoMap.beats();
    const std::size_t perBar = static_cast<std::size_t>(std::max(tempoMap.beatsPerBar(), 1));
    std::vector<BeatLine> lines;
    // Minus infinity lets the first bar pass the gap test whatever its x.
    double lastBar = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < beats.size(); ++i) {
        const double x = static_cast<double>(beats[i]) * pixelsPerMs;
        // Index 0 is always a bar, so the beat branch below can read beats[i - 1] without a check.
        if (i % perBar == 0) {
            if (x - lastBar >= kMinBeatGap) {
                lines.push_back({true, i, x});
                lastBar = x;
            }
            continue;
        }
        // Gaps are measured to the neighbouring beats in the map, drawn or not. With beats 500 ms
        // apart at 0.01 px per ms the gap is 5 px, so the beat lines go while bars of four, 20 px
        // apart, stay.
        const double before = static_cast<double>(beats[i] - beats[i - 1]) * pixelsPerMs;
        const double after = i + 1 < beats.size() ? static_cast<double>(beats[i + 1] - beats[i]) * pixelsPerMs
                                                  : std::numeric_limits<double>::infinity();
        if (before >= kMinBeatGap && after >= kMinBeatGap) {
            lines.push_back({false, i, x});
        }
    }
    // The beat list ascends, so the lines already stand in order of x.
    return lines;
}

std::vector<RulerTick> rulerTicks(Ms lengthMs, double width, double fromX, double toX) {
    std::vector<RulerTick> ticks;
    if (lengthMs <= 0) {
        return ticks;
    }
    const Ms step = rulerStep(lengthMs, width);
    for (Ms k = firstMultipleFrom(fromX, lengthMs, width, static_cast<double>(step));; ++k) {
        const Ms t = k * step;
        const double x = static_cast<double>(t) / static_cast<double>(lengthMs) * width;
        if (t > lengthMs || x > toX) {
            break;
        }
        if (x < fromX) {
            continue;
        }
        std::string label = timecode(t);
        // Whole-second steps need only the first five characters; shorter steps keep the full
        // timecode.
        if (step >= 1000) {
            label.resize(5);
        }
        ticks.push_back({x, std::move(label)});
    }
    return ticks;
}

std::vector<double> gridLineXs(Ms lengthMs, double width, double fromX, double toX) {
    std::vector<double> xs;
    if (lengthMs <= 0) {
        return xs;
    }
    const double step = gridSpacing(lengthMs, width);
    // Multiplying k by the step, instead of adding the step up, keeps rounding errors from growing
    // along the song.
    for (Ms k = firstMultipleFrom(fromX, lengthMs, width, step);; ++k) {
        const double t = static_cast<double>(k) * step;
        const double x = t * width / static_cast<double>(lengthMs);
        if (t > static_cast<double>(lengthMs) || x > toX) {
            break;
        }
        if (x >= fromX) {
            xs.push_back(x);
        }
    }
    return xs;
}

// Bars are placed first and win over beats, since a beat label must clear the bars on both sides.
// The lines must ascend in x, because the neighbour search is a binary one.
std::vector<BeatLabel> beatLabels(std::span<const BeatLine> lines, int beatsPerBar) {
    const std::size_t perBar = static_cast<std::size_t>(std::max(beatsPerBar, 1));
    std::vector<const BeatLine*> bars;
    std::vector<double> barXs;
    for (const BeatLine& line : lines) {
        if (line.bar && (barXs.empty() || line.x - barXs.back() >= kBarLabelGap)) {
            bars.push_back(&line);
            barXs.push_back(line.x);
        }
    }
    // Every placed label is checked: the bar labels by their nearest neighbours in x, the beat labels by the
    // last one placed, as beat labels are placed in order of x.
    const auto farFromBars = [&](double x) {
        const auto above = std::lower_bound(barXs.begin(), barXs.end(), x);
        if (above != barXs.end() && *above - x < kBeatLabelGap) {
            return false;
        }
        return above == barXs.begin() || x - *(above - 1) >= kBeatLabelGap;
    };
    std::vector<BeatLabel> beatLabelsPlaced;
    for (const BeatLine& line : lines) {
        if (line.bar || !farFromBars(line.x)) {
            continue;
        }
        if (!beatLabelsPlaced.empty() && std::abs(line.x - beatLabelsPlaced.back().x) < kBeatLabelGap) {
            continue;
        }
        // Bars and beats count from 1: with four beats per bar, index 5 reads "2.2".
        beatLabelsPlaced.push_back(
            {false, line.x, std::to_string(line.i / perBar + 1) + "." + std::to_string(line.i % perBar + 1)});
    }
    // Known only after all the beats have been tried, which is why the bar labels are built last.
    const std::string barSuffix = beatLabelsPlaced.empty() ? "" : ".1";
    std::vector<BeatLabel> labels;
    labels.reserve(bars.size() + beatLabelsPlaced.size());
    for (const BeatLine* bar : bars) {
        labels.push_back({true, bar->x, std::to_string(bar->i / perBar + 1) + barSuffix});
    }
    labels.insert(labels.end(), beatLabelsPlaced.begin(), beatLabelsPlaced.end());
    return labels;
}

std::vector<WaveColumn> waveColumns(std::span<const float> peaks, double startFraction, double endFraction,
                                    double width, double height, double fromX, double toX) {
    std::vector<WaveColumn> columns;
    const std::size_t pairs = peaks.size() / 2;
    const double fractions = endFraction - startFraction;
    // The negated test also turns away a fraction range that is not a number.
    if (pairs == 0 || width < 1 || !(fractions > 0)) {
        return columns;
    }
    const double mid = height / 2;
    // Columns sit on whole pixels of the block, not of the visible part, so a column shows the
    // same peak pair however far the view is scrolled.
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(fromX)));
    const auto end = static_cast<std::int64_t>(std::ceil(std::min(width, toX)));
    for (std::int64_t c = first; c < end; ++c) {
        // Samples at the pixel's centre. With 4 pairs over 8 px and the whole clip, column 3 gives
        // 3.5 / 8 × 4 = 1.75, so pair 1. The clamp below keeps fractions outside the clip on its
        // first or last pair.
        const double at =
            ((static_cast<double>(c) + 0.5) / width * fractions + startFraction) * static_cast<double>(pairs);
        const auto j =
            static_cast<std::size_t>(std::clamp(std::floor(at), 0.0, static_cast<double>(pairs - 1)));
        const double low = unitPeak(peaks[2 * j]);
        const double high = unitPeak(peaks[2 * j + 1]);
        // y grows downwards, so the maximum gives the upper end. At height 40, peaks of −0.5 and
        // 0.5 run from 10 to 30, and silence runs from 20 to 21.
        const double top = mid - high * mid;
        columns.push_back({static_cast<double>(c) + 0.5, top, std::max(mid - low * mid, top + 1)});
    }
    return columns;
}

} // namespace vensara
