#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Foundation/ListExtents.h"

namespace quiverleaf {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

// Items 100, 50, 0 (an empty item) and 200 long: starts 0, 100, 150, 150; 350 in all.
ListExtents fourItems(double spacing = 0) {
    ListExtents extents(spacing);
    extents.assign({100, 50, 0, 200});
    return extents;
}

TEST(ListExtents, ItemsAtAPointAndInARange) {
    const auto extents = fourItems();
    EXPECT_EQ(extents.total(), 350);
    struct PointCase {
        double position;
        std::size_t item;
    };
    // Before the first item, the first; past the end, the last; where an empty item and the next share a start,
    // the next, which has extent there.
    const PointCase points[] = {{-5, 0}, {0, 0}, {99.5, 0}, {100, 1}, {149, 1}, {150, 3}, {349, 3}, {400, 3}};
    for (const auto& c : points) EXPECT_EQ(extents.itemAt(c.position), c.item) << "at " << c.position;

    struct RangeCase {
        double minimum, maximum;
        Range items;
    };
    const RangeCase ranges[] = {
        {0, 100, {0, 1}},
        // An item ending where the range begins, or beginning where it ends, is not in it.
        {100, 150, {1, 2}},
        {99, 151, {0, 4}},
        {120, 400, {1, 4}},
        {-50, 0, {0, 0}},
        {350, 500, {0, 0}},
        {200, 200, {0, 0}},
    };
    for (const auto& c : ranges) EXPECT_EQ(extents.itemsIn(c.minimum, c.maximum), c.items) << c.minimum << " to " << c.maximum;
}

// A column of cards 10 apart: starts 0, 110, 170, 180; the gaps belong to no item.
TEST(ListExtents, SpacingLiesBetweenItemsAndInNone) {
    const auto extents = fourItems(10);
    EXPECT_EQ(extents.start(1), 110);
    EXPECT_EQ(extents.start(3), 180);
    EXPECT_EQ(extents.end(3), 380);
    EXPECT_EQ(extents.total(), 380) << "no spacing after the last item";
    EXPECT_EQ(extents.itemAt(105), 0u) << "a gap counts with the item before it";
    struct RangeCase {
        double minimum, maximum;
        Range items;
    };
    const RangeCase ranges[] = {
        {100, 110, {0, 0}},  // the gap alone
        {100, 111, {1, 2}},
        {105, 175, {1, 3}},
        {0, 1000, {0, 4}},
    };
    for (const auto& c : ranges) EXPECT_EQ(extents.itemsIn(c.minimum, c.maximum), c.items) << c.minimum << " to " << c.maximum;

    ListExtents one(10);
    one.assign({40});
    EXPECT_EQ(one.total(), 40);
}

TEST(ListExtents, AMeasuredExtentMovesTheItemsAfterAndStaysUntilTheWidthChanges) {
    auto extents = fourItems();
    EXPECT_EQ(extents.start(3), 150);
    EXPECT_FALSE(extents.isMeasured(1));
    extents.setMeasured(1, 80);
    EXPECT_TRUE(extents.isMeasured(1));
    EXPECT_EQ(extents.start(1), 100);
    EXPECT_EQ(extents.start(3), 180);
    EXPECT_EQ(extents.total(), 380);
    EXPECT_EQ(extents.itemAt(170), 1);
    // A measurement never goes below zero.
    extents.setMeasured(0, -10);
    EXPECT_EQ(extents.start(1), 0);
    // The extents stay as estimates for the new width.
    extents.forgetMeasurements();
    EXPECT_FALSE(extents.isMeasured(1));
    EXPECT_EQ(extents.extent(1), 80);

    ListExtents none;
    EXPECT_EQ(none.total(), 0);
    EXPECT_EQ(none.itemAt(10), 0u);
    EXPECT_EQ(none.itemsIn(0, 100), (Range{0, 0}));
}

// Ten items 100 long: the report list keeps a margin of rows, a column of cards a margin of points, a line of cells
// builds them all in the end.
TEST(ListExtents, AViewBuildsWhatItShowsAndItsMargin) {
    ListExtents extents;
    extents.assign(std::vector<double>(10, 100));
    constexpr double kEverything = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double top, bottom;
        ViewMargin margin;
        ItemRange shown, withMargin;
    };
    const Case cases[] = {
        {"two rows each side", 250, 450, {2, 0}, {2, 5}, {0, 7}},
        {"rows stop at the ends", 0, 150, {2, 0}, {0, 2}, {0, 4}},
        {"a margin of points", 250, 450, {0, 120}, {2, 5}, {1, 6}},
        {"an item ending at the margin's edge is outside it", 300, 400, {0, 100}, {3, 4}, {2, 5}},
        {"the whole line", 250, 450, {0, kEverything}, {2, 5}, {0, 10}},
        {"a view beyond the items sees its margin alone", 1100, 1300, {0, 150}, {0, 0}, {9, 10}},
        {"an empty view has no rows around it", 300, 300, {2, 0}, {0, 0}, {0, 0}},
        {"an empty view still has its margin of points", 300, 300, {0, 50}, {0, 0}, {2, 4}},
    };
    for (const auto& c : cases) {
        const auto around = extents.itemsAroundView(c.top, c.bottom, c.margin);
        EXPECT_EQ(around.shown, c.shown) << c.what;
        EXPECT_EQ(around.withMargin, c.withMargin) << c.what;
    }

    // Built in the margin one at a time: nearest the view first, below before above when as near.
    const auto around = extents.itemsAroundView(250, 450, {2, 0});
    std::vector<bool> built(10, false);
    std::vector<std::size_t> order;
    while (const auto next = extents.nextToBuild(around, [&](std::size_t item) { return built[item]; })) {
        built[*next] = true;
        order.push_back(*next);
    }
    EXPECT_EQ(order, (std::vector<std::size_t>{5, 1, 6, 0}));
    EXPECT_FALSE(built[3]) << "the items shown are built at once, not as the margin's";
}

// Items by key, as a filter or a new report brings them: what was measured stays with its key, wherever the item
// moved and also while it is not shown; the rest is estimated anew; a new width forgets it all.
TEST(KeyedListExtents, MeasurementsStayWithTheirKeysWhileTheWidthHolds) {
    KeyedListExtents<std::string> extents(5);
    const auto estimateFrom = [](double base) {
        return [base](std::size_t item) { return base + static_cast<double>(item); };
    };
    extents.setItems({"a", "b", "c"}, estimateFrom(10));
    extents.setMeasured(0, 15);
    extents.setMeasured(2, 35);
    extents.setItems({"c", "d", "a", "b"}, estimateFrom(100));
    const auto& book = extents.extents();
    ASSERT_EQ(book.count(), 4u);
    EXPECT_EQ(book.extent(0), 35);
    EXPECT_TRUE(book.isMeasured(0));
    EXPECT_EQ(book.extent(1), 101) << "a new key is estimated";
    EXPECT_FALSE(book.isMeasured(1));
    EXPECT_EQ(book.extent(2), 15);
    EXPECT_EQ(book.extent(3), 103) << "an estimate does not carry over, only a measurement";
    EXPECT_EQ(book.start(3), 35 + 5 + 101 + 5 + 15 + 5);

    // Filtered out and back: "c" keeps what it measured.
    extents.setItems({"d"}, estimateFrom(200));
    extents.setItems({"d", "c"}, estimateFrom(300));
    EXPECT_EQ(extents.extents().extent(1), 35);
    EXPECT_TRUE(extents.extents().isMeasured(1));
    EXPECT_EQ(extents.keys(), (std::vector<std::string>{"d", "c"}));

    // A new width: the items shown keep their extents as estimates; the others are estimated again.
    extents.forgetMeasurements();
    EXPECT_EQ(extents.extents().extent(1), 35);
    EXPECT_FALSE(extents.extents().isMeasured(1));
    extents.setItems({"a", "c"}, estimateFrom(400));
    EXPECT_EQ(extents.extents().extent(0), 400);
    EXPECT_EQ(extents.extents().extent(1), 401);
}

// What of an item 100 high the boxes around it let show, each in the item's coordinates, nearest first.
TEST(ShownPartThrough, TheItemShowsInsideEveryBoxThatHoldsIt) {
    const struct {
        const char* name;
        std::vector<AxisSpan> boxes;
        AxisSpan shown;
    } cases[] = {
        {"no box: all of it", {}, {0, 100}},
        {"a box holding it whole", {{-50, 500}}, {0, 100}},
        {"a view scrolled into it", {{-50, 500}, {30, 300}}, {30, 100}},
        {"a view ending inside it", {{-20, 60}}, {0, 60}},
        {"a clip nearer than the view", {{10, 90}, {-100, 400}}, {10, 90}},
        {"a view below it", {{150, 400}}, {150, 100}},
    };
    for (const auto& testCase : cases) {
        const auto shown = shownPartThrough(100, testCase.boxes);
        EXPECT_EQ(shown, testCase.shown) << testCase.name;
        EXPECT_EQ(shown.empty(), testCase.shown.bottom <= testCase.shown.top) << testCase.name;
    }
}

}  // namespace
}  // namespace quiverleaf
