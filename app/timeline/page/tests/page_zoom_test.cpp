/*
 * Pins down the zoom arithmetic: the values reached by stepping in and out, the reading of a typed
 * percentage, and the limits of 100 and 3200.
 */
#include "page_zoom.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vensara {
namespace {

// Gives the start and ten steps, each taken from the already rounded value before it: 225 goes to
// 337.5, so 338, and then to 507, where rounding once at the end would give 506.
std::vector<int> steps(int from, int (*step)(int)) {
    std::vector<int> seen{from};
    for (int i = 0; i < 10; ++i) {
        seen.push_back(step(seen.back()));
    }
    return seen;
}

TEST(PageZoom, StepsRoundHalvesAwayFromZeroAndStopAtTheEnds) {
    EXPECT_EQ(steps(100, zoomedIn),
              (std::vector<int>{100, 150, 225, 338, 507, 761, 1142, 1713, 2570, 3200, 3200}));
    EXPECT_EQ(steps(3200, zoomedOut),
              (std::vector<int>{3200, 2133, 1422, 948, 632, 421, 281, 187, 125, 100, 100}));
}

TEST(PageZoom, FieldReadsAWholeNumberWithoutItsPercentSigns) {
    const struct {
        std::string text;
        std::optional<std::int64_t> percent;
    } cases[] = {
        {"250", 250},
        {"250%", 250},
        {" 250 ", 250},
        {"%250%", 250},
        {"\t250 %", 250},
        {"+250", 250},
        {"-5", -5},
        {"50", 50},
        {"5000", 5000},
        {"", std::nullopt},
        {"%", std::nullopt},
        {"abc", std::nullopt},
        {"25 0", std::nullopt},
        {"250.5", std::nullopt},
        {"+-5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoomFieldPercent(c.text), c.percent) << '"' << c.text << '"';
    }
    // Reading does not limit the number: 50, 5000 and -5 come out of the field unchanged, and
    // clamping is a separate call.
    EXPECT_EQ(clampZoomPercent(50), 100);
    EXPECT_EQ(clampZoomPercent(5000), 3200);
    EXPECT_EQ(clampZoomPercent(-5), 100);
}

} // namespace
} // namespace vensara
