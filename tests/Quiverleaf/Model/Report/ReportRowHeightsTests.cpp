#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/ReportRowHeights.h"

namespace quiverleaf {
namespace {

// Rows 100, 50, 0 (an empty row) and 200 high: tops 0, 100, 150, 150; 350 in all.
ReportRowHeights fourRows() {
    ReportRowHeights heights;
    heights.assign({100, 50, 0, 200});
    return heights;
}

TEST(ReportRowHeights, RowsAtAPointAndInARange) {
    const auto heights = fourRows();
    EXPECT_EQ(heights.total(), 350);
    struct PointCase {
        double y;
        std::size_t row;
    };
    // Above the first row, the first; past the end, the last; where an empty row and the next share a top, the
    // next, which has height there.
    const PointCase points[] = {{-5, 0}, {0, 0}, {99.5, 0}, {100, 1}, {149, 1}, {150, 3}, {349, 3}, {400, 3}};
    for (const auto& c : points) EXPECT_EQ(heights.rowAt(c.y), c.row) << "at " << c.y;

    struct RangeCase {
        double minY, maxY;
        std::pair<std::size_t, std::size_t> rows;
    };
    const RangeCase ranges[] = {
        {0, 100, {0, 1}},
        // A row ending where the range begins, or beginning where it ends, is not in it.
        {100, 150, {1, 2}},
        {99, 151, {0, 4}},
        {120, 400, {1, 4}},
        {-50, 0, {0, 0}},
        {350, 500, {0, 0}},
        {200, 200, {0, 0}},
    };
    for (const auto& c : ranges) EXPECT_EQ(heights.rowsIn(c.minY, c.maxY), c.rows) << c.minY << " to " << c.maxY;
}

TEST(ReportRowHeights, AMeasuredHeightMovesTheRowsBelowAndStaysUntilTheWidthChanges) {
    auto heights = fourRows();
    EXPECT_EQ(heights.top(3), 150);
    EXPECT_FALSE(heights.isMeasured(1));
    heights.setMeasured(1, 80);
    EXPECT_TRUE(heights.isMeasured(1));
    EXPECT_EQ(heights.top(1), 100);
    EXPECT_EQ(heights.top(3), 180);
    EXPECT_EQ(heights.total(), 380);
    EXPECT_EQ(heights.rowAt(170), 1);
    // A measurement never goes below zero.
    heights.setMeasured(0, -10);
    EXPECT_EQ(heights.top(1), 0);
    // The heights stay as estimates for the new width.
    heights.forgetMeasurements();
    EXPECT_FALSE(heights.isMeasured(1));
    EXPECT_EQ(heights.height(1), 80);

    ReportRowHeights none;
    EXPECT_EQ(none.total(), 0);
    EXPECT_EQ(none.rowAt(10), 0u);
    EXPECT_EQ(none.rowsIn(0, 100), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace quiverleaf
