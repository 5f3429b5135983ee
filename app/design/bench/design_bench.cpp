// Paints a full 1920x1080 frame of 200 design elements (buttons, lamps, meters, readouts) and the same number
// of plain filled rectangles in the same places, and reports how much dearer the elements are.
#include "bench_app.h"
#include "bench_rounds.h"
#include "design_system.h"
#include "level_meters.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

using namespace vensara;

class Levels : public LevelMeterSource {
public:
    bool hasNative() const override { return true; }
    std::string inputId() const override { return "default"; }
    bool inputMonitorRunning() const override { return true; }
    bool monitorInput(bool) override { return true; }
    double inputLevel() override { return 0.4; }
    double outputLevel() override { return 0.8; }
};

class PlainRect : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xFF3B4147));
    }
};

struct Frame {
    QWidget page;
    std::vector<QWidget*> elements;
};

// Four kinds in turn, 50 of each, on a grid covering the frame.
void fill(Frame& frame, Levels& levels, bool plain) {
    frame.page.resize(1920, 1080);
    frame.page.setAutoFillBackground(true);
    for (int i = 0; i < 200; ++i) {
        QWidget* element = nullptr;
        if (plain) {
            element = new PlainRect(&frame.page);
        } else {
            switch (i % 4) {
            case 0:
                element = new DsButton(QStringLiteral("PLAY"), [] {},
                                       {.kind = static_cast<DsButtonKind>(i / 4 % 4)});
                break;
            case 1:
                element = new DsLed(QColor(0xFF83D17E), i % 8 == 1);
                break;
            case 2: {
                auto* meters = new LevelMeters(levels, [] { return std::chrono::microseconds(0); });
                meters->tick();
                element = meters;
                break;
            }
            default:
                element =
                    new DsLcd(QStringLiteral("01:23.456"), QStringLiteral("120 BPM"), QStringLiteral("4/4"));
                break;
            }
            element->setParent(&frame.page);
        }
        frame.elements.push_back(element);
    }
    // The plain frame takes the elements' rectangles afterwards.
    for (int i = 0; i < 200 && !plain; ++i) {
        QWidget* element = frame.elements[static_cast<std::size_t>(i)];
        element->adjustSize();
        element->move(12 + (i % 10) * 190, 12 + (i / 10) * 53);
    }
}

// Renders the page into the target `frames` times.
void render(QWidget& page, QImage& target, int frames) {
    for (int i = 0; i < frames; ++i) {
        page.render(&target);
    }
}

} // namespace

int main(int argc, char** argv) {
    bench::preferOffscreen();
    QApplication app(argc, argv);
    if (!bench::installTheme(app)) {
        return 1;
    }
    Levels levels;
    Frame elements;
    fill(elements, levels, false);
    Frame plain;
    fill(plain, levels, true);
    for (std::size_t i = 0; i < 200; ++i) {
        plain.elements[i]->setGeometry(elements.elements[i]->geometry());
    }
    elements.page.show();
    plain.page.show();
    QApplication::processEvents();

    // The two frames take turns in rounds, so that a change of load on the machine reaches both alike.
    constexpr int kFrames = 20;
    const auto targetFor = [](QWidget& page) {
        QImage target(page.size() * page.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(page.devicePixelRatioF());
        return target;
    };
    QImage elementsTarget = targetFor(elements.page);
    QImage plainTarget = targetFor(plain.page);
    std::vector<bench::Contender> contenders{
        {[] {}, [&] { render(elements.page, elementsTarget, kFrames); }, {}},
        {[] {}, [&] { render(plain.page, plainTarget, kFrames); }, {}},
    };
    const std::vector<double> seconds = bench::medianSeconds(contenders);
    std::printf(
        "design elements: %.1f frames/s, plain rectangles: %.1f frames/s, cost ratio %.2f (target <= 4)\n",
        kFrames / seconds[0], kFrames / seconds[1], seconds[0] / seconds[1]);
    return 0;
}
