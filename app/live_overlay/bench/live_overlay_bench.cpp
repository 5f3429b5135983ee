// Paints 3840x2160 frames of the stage view while its animations run (a section, a chord and a lyric line
// changing together) and reports the time a frame takes as a share of the 60 Hz frame budget: the mean frame
// of the fastest of several rounds, so that a busy machine disturbs the figure less, and its slowest frame.
#include "../tests/live_song.h"
#include "bench_app.h"
#include "design_theme.h"
#include "live_overlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>

namespace {

using namespace vensara;

constexpr double kBudgetNs = 1e9 / 60;
constexpr int kRounds = 9;
constexpr int kRuns = 6;          // animations per round
constexpr int kFramesPerRun = 28; // one every 16.4 ms over the 460 ms of an animation

} // namespace

int main(int argc, char** argv) {
    bench::preferOffscreen();
    QApplication app(argc, argv);
    if (!bench::installTheme(app)) {
        return 1;
    }
    AnimationTime now{};
    LiveOverlay overlay([&now] { return now; });
    overlay.resize(3840, 2160);
    const CueList song = liveSong();
    const auto build = [&](Ms position) {
        LiveOverlayInputs inputs;
        inputs.cues = song;
        inputs.positionMs = position;
        inputs.onClose = [] {};
        inputs.title = "Night Drive";
        inputs.lengthMs = 96000;
        overlay.rebuild(std::move(inputs));
    };
    QImage target(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    build(31000);
    overlay.render(&target);

    double bestMean = 0;
    double bestSlowest = 0;
    for (int round = 0; round < kRounds; ++round) {
        double total = 0;
        double slowest = 0;
        for (int run = 0; run < kRuns; ++run) {
            build(run % 2 == 0 ? 33000 : 31000);
            const AnimationTime start = now;
            for (int frame = 0; frame < kFramesPerRun; ++frame) {
                now = start + kLiveAnimationTime * frame / kFramesPerRun;
                QElapsedTimer timer;
                timer.start();
                overlay.render(&target);
                const double ns = static_cast<double>(timer.nsecsElapsed());
                total += ns;
                slowest = std::max(slowest, ns);
            }
            now = start + kLiveAnimationTime;
        }
        const double mean = total / (kRuns * kFramesPerRun);
        if (round == 0 || mean < bestMean) {
            bestMean = mean;
            bestSlowest = slowest;
        }
    }
    std::printf(
        "live overlay 3840x2160 during animation: mean frame %.3f of the 60 Hz budget (target <= 0.5), "
        "slowest frame %.3f\n",
        bestMean / kBudgetNs, bestSlowest / kBudgetNs);
    return 0;
}
