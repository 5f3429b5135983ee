// A 10,000-cue song of one hour, fully zoomed out: the full repaint of a 1920x1080 canvas against the 60 Hz
// frame budget, and building the scene against a bare loop that computes one rectangle per cue.
#include "bench_app.h"
#include "bench_song.h"
#include "timeline_canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vensara;
using namespace vensara::bench;

constexpr double kFrameBudgetNs = 1e9 / 60;

WaveformMap waveforms() {
    WaveformMap map;
    std::vector<float> peaks;
    for (int i = 0; i < 4000; ++i) {
        peaks.push_back(-0.4f - static_cast<float>(i % 7) * 0.05f);
        peaks.push_back(0.4f + static_cast<float>(i % 5) * 0.1f);
    }
    const auto shared = std::make_shared<const std::vector<float>>(std::move(peaks));
    for (int i = 0; i < 40; ++i) {
        map["a" + std::to_string(i)] = shared;
        map["b" + std::to_string(i)] = shared;
    }
    return map;
}

// The fastest of several runs: other work on the machine only ever adds time, so the fastest run is the one
// that measures the code.
template <typename Work> double fastestNs(int runs, Work work) {
    double fastest = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        const auto elapsed = static_cast<double>(timer.nsecsElapsed());
        fastest = i == 0 ? elapsed : std::min(fastest, elapsed);
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv) {
    preferOffscreen();
    QApplication app(argc, argv);
    if (!installTheme(app)) {
        return 1;
    }
    const CueList cues = bigSong(4000, 2000);
    const LaneList lanes = bigLanes();
    TimelineCanvasArgs args{.lengthMs = kLength,
                            .positionMs = 1800000,
                            .tempoMap = TempoMap::of(120, 4, 4, cues, kLength),
                            .waveforms = waveforms(),
                            .cues = cues,
                            .lanes = lanes};
    TimelineCanvas canvas(args);
    canvas.resize(1920, 1080);
    canvas.show();
    QApplication::processEvents();

    QImage target(canvas.size() * canvas.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(canvas.devicePixelRatioF());
    canvas.render(&target);
    const double repaint = fastestNs(30, [&] { canvas.render(&target); });

    const LaneLayout layout(lanes, cues);
    const double contentWidth = canvas.contentWidth();
    const LanePalette palette;
    const WaveformMap& peaks = canvas.arguments().waveforms;
    std::size_t items = 0;
    const double scene = fastestNs(200, [&] {
        const CanvasScene built(SceneInputs{.cues = cues,
                                            .layout = layout,
                                            .palette = palette,
                                            .waveforms = peaks,
                                            .lengthMs = kLength,
                                            .positionMs = 1800000,
                                            .contentWidth = contentWidth,
                                            .laneContentHeight = 900});
        items += built.lanes().size();
    });

    // The floor: one rectangle per cue from its time and span, in a row picked by its kind.
    std::array<double, 13> rowTops{};
    for (std::size_t k = 0; k < rowTops.size(); ++k) {
        rowTops[k] = 48.0 * static_cast<double>(k % 8);
    }
    const double bare = fastestNs(200, [&] {
        std::vector<SceneRect> rects;
        rects.reserve(cues.size());
        const double scale = contentWidth / static_cast<double>(kLength);
        for (const Cue& cue : cues) {
            rects.push_back({static_cast<double>(cue.timeMs()) * scale,
                             rowTops[static_cast<std::size_t>(cue.kind())],
                             std::max(static_cast<double>(cue.spanMs()) * scale, 1.0), 48});
        }
        items += rects.size();
    });

    std::printf("full 1920x1080 repaint, 10000 cues zoomed out: %.3f of the 16.7 ms frame (target <= 0.5)\n",
                repaint / kFrameBudgetNs);
    std::printf("scene build against one rectangle per cue: %.2fx (target <= 3)\n", scene / bare);
    return items > 0 ? 0 : 1;
}
