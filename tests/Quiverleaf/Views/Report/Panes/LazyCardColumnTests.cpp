// A lazy card column of a long list: what a measure or a frame costs follows the cards near the view, not the
// number of items.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cstddef>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"
#include "Quiverleaf/Views/Report/Panes/LazyCellRow.h"
#include "Quiverleaf/Views/Report/ReportListView.h"

namespace quiverleaf::testing {
namespace LazyCardColumnTests {

constexpr std::size_t kItems = 12000;
constexpr double kEstimate = 40;
constexpr int kSpacing = 4;

class LazyCardColumnTest : public ::testing::Test {
protected:
    LazyCardColumnTest() {
        column = Gtk::make_managed<LazyCardColumn>(
            kSpacing,
            [](std::size_t item, const LazyItemBuild& build) -> Gtk::Widget* {
                // As tall as estimated, so that each frame settles in one pass.
                auto* card = Gtk::make_managed<Gtk::Label>("Card " + std::to_string(item));
                card->set_size_request(-1, static_cast<int>(kEstimate));
                // Each card carries the anchor of its number; card 1 also carries "shared".
                if (build.anchors) {
                    build.anchors->add("item-" + std::to_string(item), *card);
                    if (item == 1) build.anchors->add("shared", *card);
                }
                return card;
            },
            [this](std::size_t) {
                ++estimates;
                return kEstimate;
            });
        // Item 3 holds "shared" too, which card 1 carries as well.
        column->setAnchorLookup([](std::size_t item) {
            std::vector<std::string> ids{"item-" + std::to_string(item)};
            if (item == 3) ids.push_back("shared");
            return ids;
        });
        std::vector<std::size_t> items(kItems);
        std::iota(items.begin(), items.end(), std::size_t{0});
        column->setItems(std::move(items));
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_child(*column);
        window.set_default_size(600, 400);
        window.set_child(*scroller);
        window.present();
    }
    ~LazyCardColumnTest() override { window.close(); }

    int heightAt(int width) const {
        int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
        column->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
        return natural;
    }

    std::size_t estimates = 0;
    Gtk::Window window;
    LazyCardColumn* column = nullptr;
};

TEST_F(LazyCardColumnTest, EachItemIsEstimatedOnceWhenSetNotOnEveryMeasure) {
    ASSERT_TRUE(waitUntilDrawn(*column));
    ASSERT_TRUE(runMainLoopUntil([&] { return !column->builtCards().empty(); }));
    // The report measures its rows at several widths in one frame.
    for (const int width : {300, 450, 600}) heightAt(width);
    ASSERT_TRUE(waitUntilDrawn(*column));
    // The few cards built are asked again; a pass over every item would ask each of them once more.
    EXPECT_LT(estimates - kItems, kItems);

    // The height still counts every item: the built cards as measured, the rest at their estimates.
    const int width = column->get_width();
    double expected = static_cast<double>(kSpacing) * (kItems - 1);
    for (const auto& [item, card] : column->builtCards()) {
        int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
        card->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
        expected += natural;
    }
    expected += kEstimate * static_cast<double>(kItems - column->builtCards().size());
    EXPECT_EQ(heightAt(width), static_cast<int>(expected));

}

TEST_F(LazyCardColumnTest, TheFirstFrameBuildsTheCardsInViewAndTheMarginComesInTheFramesAfter) {
    ASSERT_TRUE(waitUntilDrawn(*column));
    // About ten cards fill the 400 points of the view; the margin below reaches about ten more.
    const std::size_t inView = 400 / static_cast<std::size_t>(kEstimate + kSpacing);
    const std::size_t inMargin = (400 + LazyCardColumn::kBuildMargin) / (kEstimate + kSpacing) - 1;
    for (std::size_t item = 0; item < inView; ++item) EXPECT_TRUE(column->builtCards().contains(item)) << item;
    EXPECT_FALSE(column->builtCards().contains(inMargin));
    ASSERT_TRUE(runMainLoopUntil([&] { return column->builtCards().contains(inMargin); }));
}

TEST_F(LazyCardColumnTest, AnAnchorIsSoughtOnlyInTheItemThatHoldsItBuiltOrNot) {
    ReaderNestedAnchors anchors;
    anchors.addHolder(*column, *column);
    ASSERT_TRUE(waitUntilDrawn(*column));
    ASSERT_TRUE(column->builtCards().contains(1));

    const auto built = column->heldAnchor("item-1");
    ASSERT_TRUE(built.has_value());
    ASSERT_NE(built->built, nullptr);
    EXPECT_EQ(built->built->find("item-1"), column->builtCards().at(1));
    EXPECT_EQ(anchors.find("item-1"), column->builtCards().at(1));

    // Far below the view, not built: expected where the items above it end.
    const std::size_t far = 5000;
    ASSERT_FALSE(column->builtCards().contains(far));
    const auto expected = anchors.findUnbuilt("item-" + std::to_string(far));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(expected->holder, column);
    EXPECT_NEAR(expected->rect.origin.y, static_cast<double>(far) * (kEstimate + kSpacing), kEstimate);
    EXPECT_EQ(anchors.find("item-" + std::to_string(far)), nullptr);

    // The id belongs to item 3 alone, whose card does not carry it: card 1's is not searched.
    ASSERT_TRUE(column->builtCards().contains(3));
    EXPECT_EQ(anchors.find("shared"), nullptr);
    EXPECT_EQ(column->heldAnchor("nothing"), std::nullopt);
    EXPECT_EQ(anchors.findUnbuilt("nothing"), std::nullopt);
}

// A card whose height follows its width, as wrapped text's does, that notes the widths it is measured at.
class WidthRecordingCard final : public Gtk::Widget {
public:
    mutable std::vector<int> heightsAskedAt;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimumBaseline = naturalBaseline = -1;
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            minimum = 1;
            natural = 200;
            return;
        }
        heightsAskedAt.push_back(forSize);
        minimum = natural = 4000 / std::max(forSize, 1);
    }
};

// Text laid out at its narrowest puts each character on a line of its own, the slowest layout there is, and one
// more width to lay the text out at. GTK may ask a column's height without a width before its first allocation.
TEST(LazyCardColumnMeasureTest, CardsAreMeasuredOnlyAtTheColumnsWidth) {
    std::vector<WidthRecordingCard*> cards;
    // Given the part of it shown as it is made, as a report row's column is, it builds its cards as it is mapped.
    auto* column = Gtk::make_managed<LazyCardColumn>(
        kSpacing,
        [&](std::size_t, const LazyItemBuild&) -> Gtk::Widget* {
            cards.push_back(Gtk::make_managed<WidthRecordingCard>());
            return cards.back();
        },
        [](std::size_t) { return kEstimate; }, ShownPart{0, 400, 400});
    column->setItems({0, 1, 2});
    // As a table cell holds it: as wide as the cell, at the top of its place, within the cell's frame.
    column->set_size_request(300, -1);
    column->set_valign(Gtk::Align::START);
    column->set_margin(8);
    auto* cell = Gtk::make_managed<WidthClamp>(*column, 316, Gtk::Align::START);
    Gtk::Window window;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*cell);
    // Its cards are built as it is mapped, and GTK may ask its height before its first allocation.
    column->signal_map().connect(
        [column] {
            int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
            column->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
        },
        true);
    window.set_default_size(600, 400);
    window.set_child(*scroller);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_FALSE(cards.empty());
    for (const auto* card : cards) {
        // Asked without a width before any, the column answers at its cards' natural width.
        for (const int width : card->heightsAskedAt) EXPECT_TRUE(width == 300 || width == 200) << width;
    }
    window.close();
}

// A line of cells that records the part each cell was built showing, in the order built.
struct RecordingLine {
    explicit RecordingLine(std::optional<ShownPart> part = std::nullopt) {
        line = Gtk::make_managed<LazyCellRow>(
            3, 300, [](int) { return std::vector<int>(3, 100); },
            [this](std::size_t, const LazyItemBuild& build) -> Gtk::Widget* {
                shown.push_back(build.shown);
                auto* cell = Gtk::make_managed<Gtk::Box>();
                cell->set_size_request(100, 50);
                return cell;
            },
            LazyCellRow::AnchorIDs{}, part);
    }
    LazyCellRow* line = nullptr;
    std::vector<std::optional<ShownPart>> shown;
};

TEST(ShownPartTest, ALineOfCellsBuildsTheCellsItShowsAsItIsMappedWithThePartItWasGiven) {
    const ShownPart part{120, 520, 900};
    RecordingLine cells(part);
    Gtk::Window window;
    window.set_default_size(400, 300);
    // A scroller not laid out yet shows the line's first cell.
    window.set_child(*Gtk::make_managed<SidewaysScroller>(*cells.line));
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(runMainLoopUntil([&] { return cells.shown.size() == 3; }));
    // The one built as the line was mapped shows the part given; those built later, what the window shows of it.
    EXPECT_EQ(cells.shown.front(), part);
    const double height = cells.line->get_height();
    EXPECT_EQ(cells.shown.back(), (ShownPart{0, height, height}));
    window.close();
}

TEST(ShownPartTest, ALineScrolledPastBuildsItsCellsHiddenToTheSideShowingNothing) {
    RecordingLine cells;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* above = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    above->set_size_request(-1, 3000);
    column->append(*above);
    column->append(*Gtk::make_managed<SidewaysScroller>(*cells.line));
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*column);
    Gtk::Window window;
    window.set_default_size(150, 300);
    window.set_child(*scroller);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(runMainLoopUntil([&] { return cells.shown.size() == 3; }));
    for (const auto& shown : {cells.shown[1], cells.shown[2]}) {
        ASSERT_TRUE(shown.has_value());
        EXPECT_LE(shown->bottom, shown->top) << "nothing of the line is shown";
    }
    window.close();
}

// A report whose one long row is a column of cards, as the Schema pane of a long list is, between two short rows.
class ColumnRows final : public ReportRowSource {
public:
    std::size_t count() const override { return 3; }
    std::string id(std::size_t row) const override { return "row-" + std::to_string(row); }
    std::string kind(std::size_t row) const override { return row == 1 ? "column" : "text"; }
    Gtk::Widget* create(std::size_t row, const ShownPart& shown) override {
        if (row != 1) return Gtk::make_managed<Gtk::Label>("Row " + std::to_string(row));
        auto* column = Gtk::make_managed<LazyCardColumn>(
            kSpacing,
            [this](std::size_t item, const LazyItemBuild&) -> Gtk::Widget* {
                created.insert(item);
                auto* card = Gtk::make_managed<Gtk::Label>("Card " + std::to_string(item));
                card->set_size_request(-1, static_cast<int>(kEstimate));
                return card;
            },
            [](std::size_t) { return kEstimate; }, shown);
        std::vector<std::size_t> items(kItems);
        std::iota(items.begin(), items.end(), std::size_t{0});
        column->setItems(std::move(items));
        return column;
    }
    std::set<std::size_t> created;
};

TEST(LazyCardColumnInAReportTest, AJumpDeepIntoTheColumnBuildsTheCardsThereAndNotItsFirstOnes) {
    auto rows = std::make_shared<ColumnRows>();
    auto* list = Gtk::make_managed<ReportListView>();
    list->setRows(rows);
    Gtk::Window window;
    window.set_default_size(600, 400);
    window.set_child(*list);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(*list));
    // The first frame shows the column's first cards.
    ASSERT_TRUE(runMainLoopUntil([&] { return rows->created.contains(0); }));

    // Measured once, the row is known tall; its widget goes while the reader is elsewhere, and the reader then
    // jumps to its end.
    list->scrollToY(list->contentHeight());
    ASSERT_TRUE(waitUntilSettled(*list));
    list->scrollToY(0);
    ASSERT_TRUE(waitUntilSettled(*list));
    list->setRows(std::make_shared<ColumnRows>(), ReportListView::Placement::keep);
    auto fresh = std::static_pointer_cast<ColumnRows>(list->rows());
    const auto deep = list->rectOfRow(1).maxY() - 300;
    list->scrollToY(deep);
    ASSERT_TRUE(waitUntilDrawn(*list));
    ASSERT_TRUE(runMainLoopUntil([&] { return fresh->created.contains(kItems - 1); }));
    EXPECT_FALSE(fresh->created.contains(0)) << "the column built its first cards for a view far below them";
    EXPECT_LT(fresh->created.size(), 100u);
    window.close();
}

}  // namespace LazyCardColumnTests
}  // namespace quiverleaf::testing
