// A rebuild of the whole page screen for a song of 5,000 cues, as while playing (the playhead moves each
// time), against a rebuild of its canvas alone from the same state: the page's own bars should add little.
// Then each rebuild fully repainted: the whole page window against the canvas alone in a window of its size.
#include "bench_app.h"
#include "bench_song.h"
#include "page_canvas_args.h"
#include "screen_fixture.h"
#include "timeline_canvas.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace vensara;
using namespace vensara::bench;

constexpr int kRebuilds = 200;
constexpr int kFrames = 20;
constexpr int kRounds = 15;

struct Fastest {
    double first = 0;
    double second = 0;
};

double elapsedNs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed());
}

// The fastest of several rounds of each, the two taking turns so that a busy spell on the machine falls on
// both: other work only ever adds time.
Fastest fastestNs(const std::function<void()>& first, const std::function<void()>& second) {
    Fastest fastest;
    for (int i = 0; i < kRounds; ++i) {
        const double a = elapsedNs(first);
        const double b = elapsedNs(second);
        fastest.first = i == 0 ? a : std::min(fastest.first, a);
        fastest.second = i == 0 ? b : std::min(fastest.second, b);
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
    std::vector<Cue> cues = bigSong(4000, 2000).toVector();
    cues.erase(cues.begin() + 5000, cues.end());
    std::stable_sort(cues.begin(), cues.end(),
                     [](const Cue& a, const Cue& b) { return a.timeMs() < b.timeMs(); });

    ScreenPage page;
    page.fields.cues = CueList(std::move(cues));
    page.fields.lanes = bigLanes();
    page.fields.lengthMs = kLength;
    page.fields.positionMs = 1800000;
    page.consoleVisible = true;
    for (int i = 0; i < 40; ++i) {
        page.fields.console.report("MIDI note on " + std::to_string(i), 0);
    }
    page.playing = true;
    const auto screen = page.makeScreen();
    screen->resize(1920, 1080);
    screen->show();
    QApplication::processEvents();

    TimelineCanvas canvas({});
    canvas.resize(screen->canvas()->size());
    canvas.show();
    canvas.setArguments(pageCanvasArgs({}, page.state()));
    QApplication::processEvents();

    Ms position = page.fields.positionMs;
    const Fastest rebuilds = fastestNs(
        [&] {
            for (int i = 0; i < kRebuilds; ++i) {
                page.fields.positionMs = position += 5;
                page.beatPulse = 0.55 + (i % 10) * 0.045;
                screen->rebuild(page.state());
            }
        },
        [&] {
            for (int i = 0; i < kRebuilds; ++i) {
                page.fields.positionMs = position += 5;
                canvas.setArguments(pageCanvasArgs({}, page.state()));
            }
        });
    const Fastest frames = fastestNs(
        [&] {
            for (int i = 0; i < kFrames; ++i) {
                page.fields.positionMs = position += 16;
                screen->rebuild(page.state());
                screen->repaint();
            }
        },
        [&] {
            for (int i = 0; i < kFrames; ++i) {
                page.fields.positionMs = position += 16;
                canvas.setArguments(pageCanvasArgs({}, page.state()));
                canvas.repaint();
            }
        });

    std::printf(
        "page screen rebuild against the canvas's alone, 5000 cues: %.2fx (%.1f us against %.1f us)\n",
        rebuilds.first / rebuilds.second, rebuilds.first / kRebuilds / 1000,
        rebuilds.second / kRebuilds / 1000);
    std::printf("each rebuild fully repainted, the 1920x1080 page against its canvas alone: %.2fx (%.1f ms "
                "against %.1f ms)\n",
                frames.first / frames.second, frames.first / kFrames / 1e6, frames.second / kFrames / 1e6);
    return 0;
}
