#include <gtest/gtest.h>

#include <set>

#include "Quiverleaf/Model/Report/ReportKeyMoves.h"

namespace quiverleaf {
namespace {

TEST(ReportKeyMoves, KeysMoveFromTheFocusedRowOrTheTopRow) {
    // Rows 100, 50, 0 (an empty row), 200 and 100 high: tops 0, 100, 150, 150 and 350; 450 in all. A view 200 high.
    ListExtents heights;
    heights.assign({100, 50, 0, 200, 100});
    constexpr double kViewHeight = 200;
    struct Case {
        ReportNavigationKey key;
        std::optional<std::size_t> focused;
        double scrollY;
        std::optional<std::size_t> target;
    };
    const Case cases[] = {
        {ReportNavigationKey::home, 3, 300, 0},
        {ReportNavigationKey::end, 1, 0, 4},
        {ReportNavigationKey::up, 2, 0, 1},
        {ReportNavigationKey::up, 0, 0, 0},
        {ReportNavigationKey::down, 1, 0, 2},
        {ReportNavigationKey::down, 4, 0, 4},
        // Without a focused row, Up and Down take the row at the top of the view itself.
        {ReportNavigationKey::up, std::nullopt, 120, 1},
        {ReportNavigationKey::down, std::nullopt, 120, 1},
        // A page is the view's height from the row's top; the empty row shares its top with the next, which is taken.
        {ReportNavigationKey::pageDown, 0, 0, 3},
        {ReportNavigationKey::pageUp, 4, 0, 3},
        {ReportNavigationKey::pageUp, 3, 0, 0},
        // Past the end, the last row.
        {ReportNavigationKey::pageDown, 4, 0, 4},
        {ReportNavigationKey::pageDown, std::nullopt, 360, 4},
        // Keys that move within a row, or not at all, move between rows not at all.
        {ReportNavigationKey::left, 1, 0, std::nullopt},
        {ReportNavigationKey::right, 1, 0, std::nullopt},
        {ReportNavigationKey::other, 1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyMoveTarget(c.key, heights, c.focused, c.scrollY, kViewHeight), c.target)
            << "key " << static_cast<int>(c.key) << " from " << (c.focused ? static_cast<int>(*c.focused) : -1);
    }
    EXPECT_EQ(keyMoveTarget(ReportNavigationKey::home, ListExtents{}, std::nullopt, 0, kViewHeight), std::nullopt);
}

// A page from a row taller than the view would end inside that row again: it moves on to the next row at least.
TEST(ReportKeyMoves, APageLeavesARowTallerThanTheView) {
    // Rows 100, 500 and 100 high: tops 0, 100 and 600. A view 200 high.
    ListExtents heights;
    heights.assign({100, 500, 100});
    constexpr double kViewHeight = 200;
    EXPECT_EQ(keyMoveTarget(ReportNavigationKey::pageDown, heights, 1, 0, kViewHeight), 2u);
    EXPECT_EQ(keyMoveTarget(ReportNavigationKey::pageDown, heights, 0, 0, kViewHeight), 1u);
    EXPECT_EQ(keyMoveTarget(ReportNavigationKey::pageUp, heights, 2, 400, kViewHeight), 1u);
    // Without a focused row the page comes to the row at the top of the view, where the focus then lands.
    EXPECT_EQ(keyMoveTarget(ReportNavigationKey::pageDown, heights, std::nullopt, 150, kViewHeight), 1u);
}

// Rows with nothing of their own to read are passed over, on the key's way first.
TEST(ReportKeyMoves, RowsThatAreNoStopsArePassedOver) {
    // Of 8 rows, 0 and 4 to 7 are no stops.
    const std::set<std::size_t> passed = {0, 4, 5, 6, 7};
    const auto isStop = [&passed](std::size_t row) { return !passed.contains(row); };
    struct Case {
        std::size_t target;
        bool forward;
        std::size_t stop;
    };
    const Case cases[] = {
        {2, true, 2}, {2, false, 2},  // a stop itself
        {0, true, 1},                 // Home on a row that is none: the first stop
        {4, false, 3},                // Up onto one: the stop above it
        {4, true, 3},                 // Down from 3 with none below: back where it was
        {7, false, 3},                // End
        {0, false, 1},                // Up with none above: the nearest below
        {9, true, 9},                 // past the rows: unchanged
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readingStopNear(c.target, c.forward, 8, isStop), c.stop) << c.target << (c.forward ? " on" : " back");
    }
    EXPECT_EQ(readingStopNear(3, true, 8, [](std::size_t) { return false; }), 3u);
    EXPECT_TRUE(movesForward(ReportNavigationKey::down));
    EXPECT_TRUE(movesForward(ReportNavigationKey::home));
    EXPECT_FALSE(movesForward(ReportNavigationKey::end));
    EXPECT_FALSE(movesForward(ReportNavigationKey::pageUp));
}

TEST(ReportKeyMoves, SectionKeysStopAtSectionStarts) {
    // Sections start at rows 0, 3 and 6 of 8.
    const std::set<std::size_t> starts = {0, 3, 6};
    const auto startsSection = [&starts](std::size_t row) { return starts.contains(row); };
    struct Case {
        std::size_t row;
        bool forward;
        std::optional<std::size_t> target;
    };
    const Case cases[] = {
        {0, true, 3},
        {4, true, 6},
        {6, true, std::nullopt},
        {7, true, std::nullopt},
        // Back from inside a section, to its own start first; from its start, to the one before.
        {4, false, 3},
        {3, false, 0},
        {7, false, 6},
        {0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sectionMoveTarget(c.row, c.forward, 8, startsSection), c.target)
            << (c.forward ? "forward" : "back") << " from " << c.row;
    }
    const auto noSections = [](std::size_t) { return false; };
    EXPECT_EQ(sectionMoveTarget(2, true, 8, noSections), std::nullopt);
    EXPECT_EQ(sectionMoveTarget(2, false, 8, noSections), std::nullopt);
}

} // namespace
} // namespace quiverleaf
