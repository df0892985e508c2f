#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/ReportScrollDistance.h"

namespace quiverleaf {
namespace {

TEST(ReportScrollDistance, NotchesAreScaledToTheViewportAndPixelsAreTakenAsTheyAre) {
    struct Case {
        double delta;
        ScrollDeltaUnit unit;
        double viewportHeight;
        double expected;
    };
    const Case cases[] = {
        // 800^(2/3) = 86.18 points per notch, as a scrolled window takes.
        {1, ScrollDeltaUnit::wheelNotches, 800, 86.177},
        {-2, ScrollDeltaUnit::wheelNotches, 800, -172.354},
        {0.25, ScrollDeltaUnit::wheelNotches, 1000, 25},
        // A list not laid out yet still moves by a notch of one point.
        {1, ScrollDeltaUnit::wheelNotches, 0, 1},
        // Two fingers moved 3 pixels: 3 pixels, however tall the list.
        {3, ScrollDeltaUnit::pixels, 800, 3},
        {-0.5, ScrollDeltaUnit::pixels, 1000, -0.5},
        {12, ScrollDeltaUnit::pixels, 0, 12},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(reportScrollDistance(c.delta, c.unit, c.viewportHeight), c.expected, 0.001)
            << c.delta << " in " << (c.unit == ScrollDeltaUnit::pixels ? "pixels" : "notches");
    }
}

TEST(ReportScrollDistance, OnlySidewaysMotionIsASidewaysScrollersOwn) {
    struct Case {
        double dx, dy;
        bool shifted;
        std::optional<double> expected;
    };
    const Case cases[] = {
        // A wheel turned up or down scrolls the report, over a table as anywhere.
        {0, 1, false, std::nullopt},
        {0, -3, false, std::nullopt},
        // Tilted, or turned with Shift, it scrolls the table.
        {1, 0, false, 1},
        {-2, 0, false, -2},
        {0, 1, true, 1},
        {0, -1, true, -1},
        // Touchpad strokes go by their main direction; a stroke straight down with Shift stays sideways.
        {4, 1.5, false, 4},
        {1.5, -4, false, std::nullopt},
        {3, 3, false, std::nullopt},
        {2, 5, true, std::nullopt},
        // Nothing moved.
        {0, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sidewaysScrollDelta(c.dx, c.dy, c.shifted), c.expected)
            << c.dx << ", " << c.dy << (c.shifted ? " with Shift" : "");
    }
}

}  // namespace
}  // namespace quiverleaf
