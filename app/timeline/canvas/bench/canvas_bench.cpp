// A 10,000-cue song of one hour, fully zoomed out: the full repaint of a 1920x1080 canvas against the 60 Hz
// frame budget, and building the scene against a bare loop that computes one rectangle per cue.
#include "design_theme.h"
#include "timeline_canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

using namespace vensara;

constexpr Ms kLength = 3600000;
constexpr double kFrameBudgetNs = 1e9 / 60;

// Events, text lines, audio cues over three sublanes, backing tracks over two, markers and sections.
CueList bigSong() {
    std::vector<Cue> cues;
    cues.reserve(10000);
    for (int i = 0; i < 100; ++i) {
        cues.emplace_back(CueData{.id = "s" + std::to_string(i),
                                  .name = "Part " + std::to_string(i + 1),
                                  .timeMs = i * 36000,
                                  .kind = EventKind::section,
                                  .durationMs = 36000});
    }
    for (int i = 0; cues.size() < 10000; ++i) {
        const Ms t = static_cast<Ms>(i) * 397 % (kLength - 20000);
        const std::string id = "c" + std::to_string(i);
        switch (i % 8) {
        case 0:
        case 1:
            cues.emplace_back(CueData{.id = id,
                                      .name = "Line of the lyric",
                                      .timeMs = t,
                                      .kind = EventKind::lyric,
                                      .durationMs = 4000});
            break;
        case 2:
        case 3:
            cues.emplace_back(
                CueData{.id = id, .name = "Am7", .timeMs = t, .kind = EventKind::chord, .durationMs = 2000});
            break;
        case 4:
            cues.emplace_back(CueData{.id = id,
                                      .name = "Hit",
                                      .timeMs = t,
                                      .kind = EventKind::audio,
                                      .audioId = "a" + std::to_string(i % 40),
                                      .audioDurationMs = 6000,
                                      .laneId = "audio-" + std::to_string(i % 3 + 1)});
            break;
        case 5:
            cues.emplace_back(CueData{.id = id,
                                      .name = "Bed",
                                      .timeMs = t,
                                      .kind = EventKind::backing,
                                      .audioId = "b" + std::to_string(i % 20),
                                      .audioDurationMs = 15000,
                                      .laneId = "backing-" + std::to_string(i % 2 + 1)});
            break;
        case 6:
            cues.emplace_back(CueData{
                .id = id, .name = "Tempo", .timeMs = t, .kind = EventKind::tempo, .tempo = 100 + i % 40});
            break;
        default:
            cues.emplace_back(CueData{
                .id = id, .name = "Marker", .timeMs = t, .kind = EventKind::note, .laneId = "markers"});
            break;
        }
    }
    return CueList(std::move(cues));
}

LaneList bigLanes() {
    std::vector<TimelineLane> lanes = defaultLanes().toVector();
    lanes.push_back({.id = "audio-2", .name = "Audio Cues 2"});
    lanes.push_back({.id = "audio-3", .name = "Audio Cues 3"});
    lanes.push_back({.id = "backing-2", .name = "Backing Tracks 2"});
    return LaneList(std::move(lanes));
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList failed = installDsTheme(app, QStringLiteral(VENSARA_ASSETS_DIR));
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "could not load %s\n", qPrintable(failed.join(QStringLiteral(", "))));
        return 1;
    }
    const CueList cues = bigSong();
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
