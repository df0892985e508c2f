#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Quiverleaf/Model/Report/Content/TableColumnWidths.h"

namespace quiverleaf {
namespace TableColumnWidthsTests {

int sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

// Tables fill the width they are given when their content wants it, wrapping their long texts in it; short columns
// keep their text whole while there is room; narrower, the columns give up their long lines, then their words.
TEST(TableColumnWidths, ColumnsShareTheWidthByWhatTheirContentNeeds) {
    struct Case {
        const char* name;
        std::vector<ColumnNeed> needs;  // least, word, natural
        int available;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"short columns keep their one-line width, the rest stays empty", {{10, 30, 60}, {10, 40, 80}}, 700, {60, 80}},
        {"a story beside a menu: the menu whole, the story takes the rest",
         {{20, 60, 140}, {20, 90, 12000}},
         700,
         {140, 560}},
        {"two long texts share the width by their length", {{20, 50, 1100}, {20, 50, 2100}}, 700, {273, 427}},
        {"long texts share what a short one leaves",
         {{10, 20, 90}, {10, 20, 5000}, {10, 20, 5000}},
         500,
         {90, 205, 205}},
        {"a table inside a cell keeps what its own columns need", {{480, 480, 3000}, {20, 40, 2000}}, 700, {580, 120}},
        {"narrower than the needs, the long lines give way first", {{100, 100, 300}, {550, 550, 2000}}, 800, {175, 625}},
        {"narrower than the words, the longest words break first", {{30, 80, 2000}, {30, 120, 3000}}, 150, {75, 75}},
        {"narrower than the words, a short word stays whole", {{30, 60, 2000}, {30, 120, 3000}}, 150, {60, 90}},
        {"tables in a table: the menu's words whole, the story's and the notices' tables share the rest",
         {{20, 60, 100}, {40, 350, 5000}, {20, 200, 3000}},
         400,
         {60, 170, 170}},
        {"the pixels short of the next level go to the first columns held at one",
         {{10, 40, 100}, {10, 90, 900}, {10, 90, 900}},
         201,
         {40, 81, 80}},
        {"narrower than the least, every column at its least", {{30, 80, 2000}, {30, 120, 3000}}, 40, {30, 30}},
        {"no columns", {}, 700, {}},
        {"fractions round up, never cut a need", {{10.2, 10.2, 10.2}, {10.7, 10.7, 10.7}}, 700, {11, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableColumnWidths::allocate(c.needs, c.available), c.widths);
    }
}

// A table of data scrolls below the width its columns need: given that, each column has its need, its short texts
// whole.
TEST(TableColumnWidths, ATableOfDataGivenWhatItNeedsShowsEachFigureWhole) {
    std::vector<ColumnNeed> needs(10, ColumnNeed{20, 80, 90});
    needs[4] = {20, 80, 9000};
    EXPECT_EQ(TableColumnWidths::leastWidth(needs), 200);
    EXPECT_EQ(TableColumnWidths::neededWidth(needs), 930);
    EXPECT_EQ(TableColumnWidths::allocate(needs, 930), (std::vector<int>{90, 90, 90, 90, 120, 90, 90, 90, 90, 90}));
}

// At any width between the least and the natural widths the shares add up to the width to the pixel; no column is
// ever below its least, nor below its need while the needs fit.
TEST(TableColumnWidths, ATableThatWantsMoreFillsTheWidthExactly) {
    const std::vector<ColumnNeed> needs{{10, 37.5, 333.3}, {5, 12, 95.1}, {20, 80, 2501.9}, {3, 5, 777.7}};
    const int neededWidth = TableColumnWidths::neededWidth(needs);
    for (int available = TableColumnWidths::leastWidth(needs); available < 3700; available += 7) {
        const auto widths = TableColumnWidths::allocate(needs, available);
        SCOPED_TRACE(available);
        EXPECT_EQ(sum(widths), available);
        for (std::size_t column = 0; column < needs.size(); ++column) {
            EXPECT_GE(widths[column], needs[column].least);
            if (available >= neededWidth) { EXPECT_GE(widths[column], TableColumnWidths::needed(needs[column])); }
        }
    }
}

}  // namespace TableColumnWidthsTests
}  // namespace quiverleaf
