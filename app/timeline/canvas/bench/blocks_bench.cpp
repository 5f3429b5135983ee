// A 10,000-cue song of one hour: hit testing a pointer position against a linear scan of the cue rectangles,
// and one block dragged across the canvas, each update rebuilt by the stand-in page and repainted, against
// the 60 Hz frame budget.
#include "bench_app.h"
#include "bench_song.h"
#include "support/fake_page.h"
#include "timeline_canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vensara;
using namespace vensara::bench;

constexpr double kFrameBudgetMs = 1000.0 / 60;

Song benchSong() {
    Song song;
    song.chosenDuration = kLength;
    song.cues = bigSong(300, 1000);
    song.lanes = bigLanes();
    return song;
}

void send(QWidget* target, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

int main(int argc, char** argv) {
    preferOffscreen();
    QApplication app(argc, argv);
    if (!installTheme(app)) {
        return 1;
    }

    FakePage page(benchSong());
    TimelineCanvas canvas(page.args());
    page.attach(canvas);
    canvas.resize(1920, 1080);
    canvas.show();
    QCoreApplication::processEvents();

    // Hit testing: random pointer positions over the lane content, against scanning one rectangle per cue
    // from the top.
    const CanvasScene& scene = canvas.scene();
    std::vector<SceneRect> rects;
    for (const SceneItem& item : scene.lanes()) {
        if (item.cue) {
            rects.push_back(item.rect);
        }
    }
    std::mt19937 random(11);
    std::vector<std::pair<double, double>> points(20000);
    for (auto& p : points) {
        p = {std::uniform_real_distribution<double>(0, canvas.contentWidth())(random),
             std::uniform_real_distribution<double>(0, canvas.laneLayout().totalHeight())(random)};
    }
    QElapsedTimer clock;
    std::size_t found = 0;
    clock.start();
    for (const auto& [x, y] : points) {
        for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
            if (it->contains(x, y)) {
                ++found;
                break;
            }
        }
    }
    const double scanNs = static_cast<double>(clock.nsecsElapsed());
    clock.restart();
    scene.hitLanes(0, 0); // files the index, as the first hit after a rebuild does
    const double fileNs = static_cast<double>(clock.nsecsElapsed());
    clock.restart();
    for (const auto& [x, y] : points) {
        found += scene.hitLanes(x, y) != nullptr;
    }
    const double hitNs = static_cast<double>(clock.nsecsElapsed());
    const double perScan = scanNs / static_cast<double>(points.size());
    std::printf(
        "hit test, 10,000 cues (%zu rectangles): ours / linear scan = %.3f per position; filing the index "
        "on a scene's first hit = %.2f scans (%zu found)\n",
        rects.size(), hitNs / scanNs, fileNs / perScan, found);

    // One lyric block dragged 1 px per update, zoomed in so that it can be grabbed: the page moves it,
    // rebuilds the canvas over all its cues, and the canvas repaints.
    canvas.setZoomPercent(3200);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    const Cue* lyric = nullptr;
    const double left = canvas.horizontalOffset();
    for (const SceneItem& item : canvas.scene().lanes()) {
        if (item.kind == SceneItemKind::block && item.cue->kind() == EventKind::lyric &&
            item.rect.x > left + 200 && item.rect.x < left + 800) {
            lyric = item.cue;
            break;
        }
    }
    if (!lyric) {
        std::fprintf(stderr, "no lyric block on screen\n");
        return 1;
    }
    const std::string id = lyric->id();
    const LaneRow* row = canvas.laneLayout().rowOf("lyrics");
    QWidget* lanes = canvas.lanesBox();
    const QPointF start(std::round(canvas.xOf(lyric->timeMs()) + 2 - canvas.horizontalOffset()),
                        row->top + row->height / 2 - canvas.verticalOffset());
    send(lanes, QEvent::MouseButtonPress, start);
    constexpr int kUpdates = 120;
    clock.restart();
    for (int i = 1; i <= kUpdates; ++i) {
        send(lanes, QEvent::MouseMove, start + QPointF(4 + i, 0));
        canvas.repaint();
    }
    const double dragMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 / kUpdates;
    send(lanes, QEvent::MouseButtonRelease, start + QPointF(4 + kUpdates, 0));
    std::printf("one block dragged over 10,000 cues at 1920x1080: update and repaint / 60 Hz frame = %.3f "
                "(%d moves reported)\n",
                dragMs / kFrameBudgetMs,
                static_cast<int>(std::count(page.calls.begin(), page.calls.end(), std::string("onMoveCue"))));
    return 0;
}
