/*
 * Drives the meters widget with a fake level source and a clock that moves only when a test moves
 * it. Levels go in through the source's next readings; results are read from the widget's model,
 * its pixels and the source's record of monitor calls. One test waits for the widget's own
 * polling, the others call tick() directly so that the number of ticks is exact.
 */
#include "level_meters.h"

#include "fake_level_source.h"
#include "widget_helpers.h"

#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace vensara {
namespace {

using namespace std::chrono_literals;

struct LevelMetersTest : testing::Test {
    FakeLevelSource source;
    std::chrono::microseconds now{10s};
    // Declared last so that it is destroyed first: its destruction still calls the source to stop
    // the monitor, and its clock reads now.
    std::unique_ptr<LevelMeters> meters = std::make_unique<LevelMeters>(source, [this] { return now; });
};

TEST_F(LevelMetersTest, PollsOnceShownAndDecaysThePeakTickByTick) {
    EXPECT_FALSE(meters->isPolling());
    meters->show();
    EXPECT_TRUE(meters->isPolling());
    EXPECT_EQ(meters->size(), QSize(150, 40));
    source.nextOutput = 1.0;
    // This wait must come before the next one: the level starts at 0, which is already below 1.0,
    // so a tick has to have taken the reading first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !source.startedOn.empty(); }));
    EXPECT_EQ(source.startedOn, std::vector<std::string>{"default"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return meters->model().outputLevel() < 1.0; }));
    // Some whole number of quiet ticks has passed: the level is a power of the decay.
    const double ticks = std::log(meters->model().outputLevel()) / std::log(0.82);
    EXPECT_NEAR(ticks, std::round(ticks), 1e-9);
    EXPECT_GE(std::round(ticks), 1);
}

TEST_F(LevelMetersTest, HiddenMeterDoesNothingOnATick) {
    meters->show();
    meters->hide();
    source.nextOutput = 0.5;
    meters->tick();
    EXPECT_DOUBLE_EQ(meters->model().outputLevel(), 0);
    EXPECT_TRUE(source.monitorCalls.empty());
}

TEST_F(LevelMetersTest, MonitorRetriesAtMostOncePerSecond) {
    source.startSucceeds = false;
    meters->show();
    // The ticks fall at 0 to 1450 ms, so attempts are due at 0 and at 1000 ms only, which makes
    // two.
    for (int i = 0; i < 30; ++i) {
        meters->tick();
        now += 50ms;
    }
    EXPECT_EQ(source.monitorCalls.size(), 2u);
}

TEST_F(LevelMetersTest, DrawsBothBarsWithTheirColoursAndStopsTheMonitorWhenGone) {
    meters->show();
    source.nextInput = 1.0;
    source.nextOutput = 0.001;
    meters->tick();
    const QImage image = grabImage(*meters);
    // The IN bar is full: near its left end it shows its blue; the OUT bar at -60 dBFS shows nothing there.
    const QColor in = pixelAt(image, {7 + 26 + 4, 6 + 5.5});
    EXPECT_GT(in.blue(), 0xC0);
    const QColor out = pixelAt(image, {7 + 26 + 4, 40 - 6 - 5.5});
    EXPECT_LT(out.green(), 0x30);
    meters.reset();
    ASSERT_FALSE(source.monitorCalls.empty());
    EXPECT_FALSE(source.monitorCalls.back());
}

TEST_F(LevelMetersTest, WithoutNativeEngineTakesNoRoom) {
    source.native = false;
    meters = std::make_unique<LevelMeters>(source, [this] { return now; });
    // Cleared after the swap, so that only calls made by the new widget are counted.
    source.monitorCalls.clear();
    meters->show();
    EXPECT_EQ(meters->size(), QSize(0, 0));
    meters->tick();
    EXPECT_TRUE(source.monitorCalls.empty());
}

} // namespace
} // namespace vensara
