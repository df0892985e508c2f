/*
 * Checks when ReaderScrollTracking::isSettled accepts a frame as having come to rest in a
 * viewport. A top edge within 2 of the viewport's top is enough whatever the flag says; with
 * allowsFullyVisible, a frame lying wholly inside the viewport counts too. Frames and viewports
 * without a finite, positive height are turned down.
 */
#include "Quiverleaf/Model/Report/ReaderScrollTracking.h"

#include <gtest/gtest.h>

#include <limits>

namespace quiverleaf {
namespace ReaderScrollTrackingTests {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes the two edges rather than a height, so a case can name where the frame ends: spanning(100,
// 602) is 502 high and ends 2 past a viewport of 600.
ListRect spanning(double top, double bottom) { return {0, top, 300, bottom - top}; }

TEST(ReaderScrollTracking, SettlesAtTheTopOrFullyVisibleAtTheEnd) {
    struct Case {
        const char* name;
        ListRect frame;
        double viewportHeight;
        bool allowsFullyVisible;
        bool settled;
    };
    // The unusable heights and viewports are paired with a top of 0 and the flag on, which would
    // otherwise settle at once, so only the check of the sizes can give false there.
    const Case cases[] = {
        {"at the top", spanning(0, 40), 600, false, true},
        {"1.5 below the top", spanning(1.5, 40), 600, false, true},
        {"1 above the top", spanning(-1, 40), 600, false, true},
        {"exactly 2 below", spanning(2, 40), 600, false, true},
        {"exactly 2 above", spanning(-2, 40), 600, false, true},
        {"3 below", spanning(3, 40), 600, false, false},
        {"3 below, fully visible allowed", spanning(3, 40), 600, true, true},
        {"fully visible in the middle", spanning(100, 300), 600, true, true},
        {"fully visible but not allowed", spanning(100, 300), 600, false, false},
        {"bottom overhangs by 2", spanning(100, 602), 600, true, true},
        {"bottom overhangs by 3", spanning(100, 603), 600, true, false},
        {"top above the viewport", spanning(-10, 200), 600, true, false},
        {"taller than the viewport, at the top", spanning(0, 2000), 600, false, true},
        {"height 0", spanning(0, 0), 600, true, false},
        {"negative height", {0, 0, 300, -5}, 600, true, false},
        {"infinite top", {0, -kInfinity, 300, 40}, 600, true, false},
        {"infinite height", {0, 0, 300, kInfinity}, 600, true, false},
        {"NaN top", {0, kNaN, 300, 40}, 600, true, false},
        {"NaN height", {0, 0, 300, kNaN}, 600, true, false},
        {"viewport of height 0", spanning(0, 40), 0, true, false},
        {"negative viewport", spanning(0, 40), -600, true, false},
        {"infinite viewport", spanning(0, 40), kInfinity, true, false},
        {"NaN viewport", spanning(0, 40), kNaN, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReaderScrollTracking::isSettled(c.frame, c.viewportHeight, c.allowsFullyVisible), c.settled) << c.name;
}

}  // namespace ReaderScrollTrackingTests
} // namespace quiverleaf
