/*
 * Checks the mapping from a linear level to a bar fraction, and the model that holds decaying
 * peaks and keeps the input monitor running. The model is ticked by hand against a fake source and
 * a clock held in the fixture, so decay and retry times are exact to the microsecond. Decay counts
 * ticks, while monitor attempts are spaced by the clock.
 */
#include "meter_logic.h"

#include "fake_level_source.h"

#include <gtest/gtest.h>

#include <limits>

namespace vensara {
namespace {

using namespace std::chrono_literals;

TEST(MeterFraction, MapsMinusSixtyToZeroDecibelsOntoTheBar) {
    const struct {
        double level;
        double fraction;
    } cases[] = {{0.5, 0.89966}, {1.0, 1.0}, {2.0, 1.0}, {0.001, 0.0},
                 {0.0005, 0.0},  {0.0, 0.0}, {-1, 0.0},  {0.1, 2.0 / 3}};
    for (const auto& c : cases) {
        EXPECT_NEAR(meterFraction(c.level), c.fraction, 1e-4) << c.level;
    }
    EXPECT_EQ(meterFraction(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

struct MeterModelTest : testing::Test {
    FakeLevelSource source;
    std::chrono::microseconds now{5'000'000};
    LevelMeterModel model{source, [this] { return now; }};

    // Moves the clock before ticking, so the tick sees the whole step as elapsed.
    void tickAfter(std::chrono::microseconds step) {
        now += step;
        model.tick();
    }
};

TEST_F(MeterModelTest, PeakDecaysByTheFactorAtEachQuietTick) {
    source.nextOutput = 0.9;
    source.nextInput = 0.5;
    model.tick();
    EXPECT_DOUBLE_EQ(model.outputLevel(), 0.9);
    double expected = 0.9;
    for (int i = 0; i < 5; ++i) {
        tickAfter(50ms);
        expected *= 0.82;
        EXPECT_DOUBLE_EQ(model.outputLevel(), expected);
    }
    // A louder reading replaces the decayed level at once; a quieter one under the decay does not.
    source.nextOutput = 0.95;
    source.nextInput = 0.01;
    tickAfter(50ms);
    EXPECT_DOUBLE_EQ(model.outputLevel(), 0.95);
    // Six factors, five from the loop and one from the last tick: 0.5 * 0.82^6 is about 0.152,
    // still above the new reading of 0.01.
    EXPECT_DOUBLE_EQ(model.inputLevel(), 0.5 * 0.82 * 0.82 * 0.82 * 0.82 * 0.82 * 0.82);
}

TEST_F(MeterModelTest, StartsTheMonitorAtOnceAndKeepsItWhileItRuns) {
    model.tick();
    ASSERT_EQ(source.startedOn, std::vector<std::string>{"default"});
    EXPECT_EQ(model.monitoredInput(), "default");
    // Forty ticks cover two seconds, so the retry time passes twice without a new call while the
    // monitor runs.
    for (int i = 0; i < 40; ++i) {
        tickAfter(50ms);
    }
    EXPECT_EQ(source.monitorCalls.size(), 1u);
}

TEST_F(MeterModelTest, MovesTheMonitorToAChangedInputNoSoonerThanASecondAfterTheLastAttempt) {
    model.tick();
    source.input = "usb-2";
    tickAfter(500ms);
    // The two steps add up to 999,999 us, one short of the limit; the 1 us step below reaches
    // exactly one second, which is enough.
    tickAfter(499'999us);
    EXPECT_EQ(source.startedOn.size(), 1u);
    tickAfter(1us);
    EXPECT_EQ(source.startedOn, (std::vector<std::string>{"default", "usb-2"}));
    EXPECT_EQ(model.monitoredInput(), "usb-2");
}

TEST_F(MeterModelTest, FailedStartLeavesNoMonitoredInputAndIsRetriedOncePerSecond) {
    source.startSucceeds = false;
    model.tick();
    EXPECT_EQ(model.monitoredInput(), std::nullopt);
    // Nineteen ticks reach 950 ms, still too early; the twentieth reaches one second and makes the
    // second attempt.
    for (int i = 0; i < 19; ++i) {
        tickAfter(50ms);
    }
    EXPECT_EQ(source.monitorCalls.size(), 1u);
    tickAfter(50ms);
    EXPECT_EQ(source.monitorCalls.size(), 2u);
    // A monitor that stopped is started again on the next allowed tick.
    source.startSucceeds = true;
    tickAfter(1s);
    EXPECT_EQ(model.monitoredInput(), "default");
    source.running = false;
    tickAfter(1s);
    // Failed attempts show up in monitorCalls but not here, so the two entries are the first
    // successful start and the restart.
    EXPECT_EQ(source.startedOn.size(), 2u);
}

TEST_F(MeterModelTest, WithoutNativeEngineStartsNothingAndReadsZero) {
    source.native = false;
    source.nextOutput = 0.7;
    model.tick();
    EXPECT_TRUE(source.monitorCalls.empty());
    EXPECT_DOUBLE_EQ(model.outputLevel(), 0);
}

TEST_F(MeterModelTest, StopMonitorTurnsTheMonitorOff) {
    model.tick();
    model.stopMonitor();
    EXPECT_EQ(source.monitorCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(source.running);
    EXPECT_EQ(model.monitoredInput(), std::nullopt);
}

} // namespace
} // namespace vensara
