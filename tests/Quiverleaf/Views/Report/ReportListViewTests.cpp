#include "Quiverleaf/Views/Report/ReportListView.h"

#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/Announcer.h"
#include "Quiverleaf/Views/Foundation/ViewScheduler.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"
#include "Quiverleaf/Views/Report/ReportListSampleRows.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {
namespace ReportListViewTests {

using namespace std::chrono_literals;
using testing::runMainLoopUntil;
using testing::waitUntilDrawn;
using testing::waitUntilSettled;
using testing::LabelRows;
using testing::rowText;

class ReportListViewTest : public ::testing::Test {
protected:
    void show(std::shared_ptr<ReportRowSource> rows, int width = 640, int height = 480) {
        list = Gtk::make_managed<ReportListView>();
        list->setRows(std::move(rows));
        window.set_default_size(width, height);
        window.set_child(*list);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(*list));
    }
    void TearDown() override { window.close(); }

    // Lets the frame clock lay out and draw what is pending.
    void settle() {
        bool drawn = false;
        auto clock = list->get_frame_clock();
        // Connected after GTK's own handler, so it runs once the frame is drawn.
        auto handler = clock->signal_paint().connect([&] { drawn = true; }, true);
        list->queue_draw();
        runMainLoopUntil([&] { return drawn; });
        handler.disconnect();
    }

    // Where a widget is drawn, in the list's own coordinates (its margins left out).
    double drawnTop(Gtk::Widget& widget) const {
        graphene_rect_t bounds;
        EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), list->gobj(), &bounds));
        return bounds.origin.y;
    }
    // Where a row is drawn: the top of the list item around its widget.
    double drawnTop(std::size_t row) const {
        auto* widget = list->rowWidget(row);
        EXPECT_NE(widget, nullptr);
        return widget ? drawnTop(*widget->get_parent()) : NAN;
    }

    struct Geometry {
        ListRect target;
        ListRect visible;
        double contentHeight;
        bool operator==(const Geometry&) const = default;
    };

    // Scrolls the target's top to the top of the list the way the report's navigator does: read the target's
    // rectangle, scroll to it, and go on until two consecutive attempts see the same geometry.
    void navigateTo(const std::function<ListRect()>& target) {
        std::optional<Geometry> last;
        for (int attempt = 0; attempt < 50; ++attempt) {
            list->layoutIfNeeded();
            const Geometry geometry{target(), list->visibleRect(), list->contentHeight()};
            if (last == geometry) return;
            last = geometry;
            list->scrollToY(geometry.target.y);
            settle();
        }
        ADD_FAILURE() << "the geometry never settled";
    }

    Gtk::Window window;
    ReportListView* list = nullptr;
};

TEST_F(ReportListViewTest, NavigatingLikeTheNavigatorLandsTheRowExactlyAtTheTop) {
    show(std::make_shared<LabelRows>(10'000));
    for (const std::size_t row : {9'000ul, 1ul, 4'321ul, 0ul, 9'000ul}) {
        SCOPED_TRACE(row);
        navigateTo([&] { return list->rectOfRow(row); });
        EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(row).y, 1.0);
        ASSERT_NE(list->rowWidget(row), nullptr);
        EXPECT_NEAR(drawnTop(row), 0, 1.0);
        EXPECT_TRUE(list->isRowShown(row, "row-" + std::to_string(row)));
        EXPECT_FALSE(list->isRowShown(row, "row-" + std::to_string(row + 1)));
    }
}

TEST_F(ReportListViewTest, TheLastRowCanOnlyComeWhollyIntoViewAtTheEnd) {
    show(std::make_shared<LabelRows>(10'000));
    navigateTo([&] { return list->rectOfRow(9'999); });
    const auto visible = list->visibleRect();
    const auto last = list->rectOfRow(9'999);
    EXPECT_NEAR(visible.maxY(), list->contentHeight(), 1.0);
    EXPECT_GE(last.minY(), visible.minY());
    EXPECT_LE(last.maxY(), visible.maxY() + 1.0);
    ASSERT_NE(list->rowWidget(9'999), nullptr);
    EXPECT_NEAR(drawnTop(9'999), last.minY() - visible.minY(), 1.0);
}

TEST_F(ReportListViewTest, ScrollingThroughRecyclesAFewWidgets) {
    auto rows = std::make_shared<LabelRows>(10'000);
    show(rows);
    std::size_t mostAlive = 0;
    int step = 0;
    while (list->visibleRect().maxY() < list->contentHeight() - 1) {
        const double before = list->visibleRect().y;
        list->scrollToY(before + list->visibleRect().height / 2);
        list->layoutIfNeeded();
        ASSERT_GT(list->visibleRect().y, before);
        mostAlive = std::max(mostAlive, list->rowWidgetCount());
        if (++step % 500 == 0) settle();
    }
    // A page holds at most a few dozen rows: the widgets made must not grow with the 10,000 rows passed.
    EXPECT_LT(rows->created, 120);
    EXPECT_LT(mostAlive, 120u);
    // Jumping about reuses them too.
    const int createdBeforeJumps = rows->created;
    for (const std::size_t row : {17ul, 8'000ul, 2'500ul, 9'990ul, 400ul}) {
        list->scrollToY(list->rectOfRow(row).y);
        list->layoutIfNeeded();
    }
    EXPECT_LT(rows->created - createdBeforeJumps, 60);
}

TEST_F(ReportListViewTest, RowsAboveThatChangeHeightLeaveTheVisibleRowInPlace) {
    auto rows = std::make_shared<LabelRows>(1'000);
    show(rows);
    list->scrollToY(list->rectOfRow(50).y + 10);
    settle();
    ASSERT_TRUE(runMainLoopUntil([&] { return list->rowWidget(49) != nullptr; }))
        << "the row above the top one is realised as a margin";
    ASSERT_NE(list->rowWidget(50), nullptr);
    EXPECT_NEAR(drawnTop(50), -10, 1.0);

    // A realised row above grows by several lines.
    const double heightBefore = list->rectOfRow(49).height;
    int geometryChanges = 0;
    auto connection = list->signalGeometryChanged().connect([&] { ++geometryChanges; });
    static_cast<Gtk::Label*>(list->rowWidget(49))->set_text(rowText(49) + rowText(5) + rowText(11) + rowText(11));
    settle();
    connection.disconnect();
    EXPECT_GT(geometryChanges, 0) << "a row's own re-layout announces a geometry change";
    EXPECT_GT(list->rectOfRow(49).height, heightBefore);
    EXPECT_NEAR(drawnTop(50), -10, 1.0);
    EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(50).y + 10, 1.0);

    // The rows are replaced by ones whose unmeasured rows above are estimated three times taller.
    list->setRows(std::make_shared<LabelRows>(1'000, 120));
    settle();
    ASSERT_NE(list->rowWidget(50), nullptr);
    EXPECT_NEAR(drawnTop(50), -10, 1.0);
    EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(50).y + 10, 1.0);
}

TEST_F(ReportListViewTest, AJumpBuildsTheRowsInViewAndTheMarginRowsInLaterFrames) {
    // Estimated far from their real heights, so that measuring the margin rows moves everything below them.
    auto rows = std::make_shared<LabelRows>(1'000, 400);
    show(rows);
    // The margin rows of the first view are all built first: one still due would be built in the jump's frame.
    ASSERT_TRUE(waitUntilSettled(*list));
    list->scrollToY(list->rectOfRow(500).y + 10);
    settle();
    const auto visible = list->visibleRect();
    const auto [firstShown, endShown] = list->rowsInRect(visible);
    ASSERT_EQ(firstShown, 500u);
    for (std::size_t row = firstShown; row < endShown; ++row) ASSERT_NE(list->rowWidget(row), nullptr) << row;
    const std::size_t above = firstShown - 1, below = endShown;
    EXPECT_EQ(list->rowWidget(above), nullptr) << "no margin row in the jump's own frame";
    EXPECT_EQ(list->rowWidget(below), nullptr);
    EXPECT_NEAR(drawnTop(500), -10, 1.0);

    // Each later frame builds one; the row at the top never moves while those above it take their heights.
    const auto marginsBuilt = [&] {
        for (std::size_t row = firstShown - ReportListView::kMarginRows; row < below + ReportListView::kMarginRows;
             ++row) {
            if (!list->rowWidget(row)) return false;
        }
        return true;
    };
    int frames = 0;
    while (!marginsBuilt() && frames < 20) {
        settle();
        ++frames;
        EXPECT_NEAR(drawnTop(500), -10, 1.0) << "frame " << frames;
    }
    ASSERT_TRUE(runMainLoopUntil(marginsBuilt));
    EXPECT_GE(frames, 2) << "the margin rows came all in one frame";
    EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(500).y + 10, 1.0);

    // Scrolled to, a margin row is drawn where its measured height puts it, right after the row above.
    for (const std::size_t row : {above, below}) {
        SCOPED_TRACE(row);
        int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
        list->rowWidget(row)->get_parent()->measure(Gtk::Orientation::VERTICAL, list->rowWidget(row)->get_width(),
                                                    minimum, natural, minimumBaseline, naturalBaseline);
        EXPECT_NEAR(list->rectOfRow(row).height, natural, 1.0);
        EXPECT_LT(natural, 400) << "measured, not estimated";
        list->scrollToY(list->rectOfRow(row).y - 20);
        settle();
        ASSERT_NE(list->rowWidget(row), nullptr);
        EXPECT_NEAR(drawnTop(row), 20, 1.0);
        EXPECT_NEAR(drawnTop(row + 1) - drawnTop(row), list->rectOfRow(row).height, 1.0);
    }
}

TEST_F(ReportListViewTest, ReplacedRowsKeepTheMeasuredHeightsOfTheirIDs) {
    show(std::make_shared<LabelRows>(100));
    const auto measured = list->rectOfRow(3);
    ASSERT_NE(measured.height, 40) << "the fixture's row 3 is taller than its estimate";
    list->setRows(std::make_shared<LabelRows>(200, 77));
    EXPECT_EQ(list->rectOfRow(3), measured);
    EXPECT_EQ(list->rectOfRow(150).height, 77);
    EXPECT_EQ(list->rowCount(), 200u);

    list->setRows(std::make_shared<LabelRows>(0));
    settle();
    EXPECT_EQ(list->rowCount(), 0u);
    EXPECT_EQ(list->contentHeight(), 0);
    EXPECT_EQ(list->rowsInRect(list->visibleRect()), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST_F(ReportListViewTest, AListThatWasNeverGivenRowsIsEmpty) {
    list = Gtk::make_managed<ReportListView>();
    window.set_child(*list);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(*list));
    list->scrollToY(100);
    list->layoutIfNeeded();
    EXPECT_EQ(list->rowCount(), 0u);
    EXPECT_EQ(list->contentHeight(), 0);
    EXPECT_EQ(list->visibleRect().y, 0);
    EXPECT_EQ(list->rowsInRect(list->visibleRect()), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_FALSE(list->focus().focusRow(0));
}

TEST_F(ReportListViewTest, RowsInRect) {
    show(std::make_shared<LabelRows>(100));
    list->layoutIfNeeded();
    const auto row10 = list->rectOfRow(10);
    const auto row11 = list->rectOfRow(11);
    struct Case {
        const char* name;
        ListRect rect;
        std::pair<std::size_t, std::size_t> rows;
    };
    const Case cases[] = {
        {"inside one row", {0, row10.y + 1, 10, 1}, {10, 11}},
        {"from a row's top to the next row's top", {0, row10.y, 10, row10.height}, {10, 11}},
        {"across a boundary", {0, row10.maxY() - 1, 10, 2}, {10, 12}},
        {"ending inside the next row", {0, row10.y, 10, row10.height + row11.height / 2}, {10, 12}},
        {"empty", {0, row10.y, 10, 0}, {0, 0}},
        {"above the content", {0, -50, 10, 50}, {0, 0}},
        {"below the content", {0, list->contentHeight(), 10, 50}, {0, 0}},
        {"the whole content", {0, -10, 10, list->contentHeight() + 20}, {0, 100}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(list->rowsInRect(testCase.rect), testCase.rows);
    }
}

namespace {

// Rows of a label and a button, which keep track of the widgets bound to a row and of what the list asked for.
class ButtonRows final : public ReportRowSource {
public:
    explicit ButtonRows(std::vector<std::string> ids) : ids_(std::move(ids)) {}
    explicit ButtonRows(std::size_t count) {
        for (std::size_t row = 0; row < count; ++row) ids_.push_back("row-" + std::to_string(row));
    }

    std::size_t count() const override { return ids_.size(); }
    std::string id(std::size_t row) const override { return ids_[row]; }
    std::string kind(std::size_t) const override { return "button"; }
    Gtk::Widget* create(std::size_t row, const ShownPart&) override {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        box->append(*testing::makeWrappedLabel(""));
        box->append(*Gtk::make_managed<Gtk::Button>());
        created.push_back(ids_[row]);
        bind(*box, row);
        return box;
    }
    bool rebind(Gtk::Widget& widget, std::size_t row, const std::optional<ShownPart>& = std::nullopt) override {
        rebound.push_back(ids_[row]);
        bind(widget, row);
        return true;
    }
    bool update(Gtk::Widget& widget, std::size_t row) override {
        updated.push_back(ids_[row]);
        bind(widget, row);
        return true;
    }
    void unbind(Gtk::Widget& widget) override { bound.erase(&widget); }

    static Gtk::Button& button(Gtk::Widget& row) { return *static_cast<Gtk::Button*>(row.get_last_child()); }

    std::vector<std::string> created, rebound, updated;
    std::set<Gtk::Widget*> bound;

private:
    void bind(Gtk::Widget& widget, std::size_t row) {
        static_cast<Gtk::Label*>(widget.get_first_child())->set_text(rowText(row % 13));
        button(widget).set_label(ids_[row]);
        bound.insert(&widget);
    }

    std::vector<std::string> ids_;
};

}  // namespace

// GTK 4 offers no way to post a key event, so a press is handed to the list's key controllers in the order GTK
// would: the capture phase first, then the bubble phase until one handles it.
bool pressKey(Gtk::Widget& widget, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    std::vector<GtkEventController*> capture, bubble;
    auto controllers = gtk_widget_observe_controllers(widget.gobj());
    for (guint index = 0; index < g_list_model_get_n_items(controllers); ++index) {
        auto* controller = GTK_EVENT_CONTROLLER(g_list_model_get_item(controllers, index));
        if (GTK_IS_EVENT_CONTROLLER_KEY(controller)) {
            (gtk_event_controller_get_propagation_phase(controller) == GTK_PHASE_CAPTURE ? capture : bubble)
                .push_back(controller);
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    for (auto* phase : {&capture, &bubble}) {
        for (auto* controller : *phase) {
            gboolean handled = FALSE;
            g_signal_emit_by_name(controller, "key-pressed", keyval, 0u, state, &handled);
            if (handled) return true;
        }
    }
    return false;
}

TEST_F(ReportListViewTest, NavigationKeysMoveTheFocusBetweenRowsAndAreReported) {
    show(std::make_shared<ButtonRows>(300));
    const double page = list->visibleRect().height;
    struct Case {
        const char* name;
        std::optional<std::size_t> focusedBefore;  // none: the list itself has the focus
        guint keyval;
        ReportNavigationKey reported;
        std::optional<std::size_t> focusedAfter;
    };
    const auto rowAtPageBelow = [&](std::size_t row) {
        return list->rowsInRect({0, list->rectOfRow(row).y + page, 1, 1}).first;
    };
    const Case cases[] = {
        {"down", 0, GDK_KEY_Down, ReportNavigationKey::down, 1},
        {"keypad down", 4, GDK_KEY_KP_Down, ReportNavigationKey::down, 5},
        {"up", 5, GDK_KEY_Up, ReportNavigationKey::up, 4},
        {"keypad up", 5, GDK_KEY_KP_Up, ReportNavigationKey::up, 4},
        {"up at the first row", 0, GDK_KEY_Up, ReportNavigationKey::up, 0},
        {"down from the list to the first row in view", std::nullopt, GDK_KEY_Down, ReportNavigationKey::down, 0},
        {"home", 120, GDK_KEY_Home, ReportNavigationKey::home, 0},
        {"keypad home", 120, GDK_KEY_KP_Home, ReportNavigationKey::home, 0},
        {"end", 3, GDK_KEY_End, ReportNavigationKey::end, 299},
        {"keypad end", 3, GDK_KEY_KP_End, ReportNavigationKey::end, 299},
        {"down at the last row", 299, GDK_KEY_Down, ReportNavigationKey::down, 299},
        {"page down", 0, GDK_KEY_Page_Down, ReportNavigationKey::pageDown, std::nullopt},
        {"keypad page down", 0, GDK_KEY_KP_Page_Down, ReportNavigationKey::pageDown, std::nullopt},
        {"page up", 200, GDK_KEY_Page_Up, ReportNavigationKey::pageUp, std::nullopt},
        {"keypad page up", 200, GDK_KEY_KP_Page_Up, ReportNavigationKey::pageUp, std::nullopt},
        {"left is reported and stays in the row", 7, GDK_KEY_Left, ReportNavigationKey::left, 7},
        {"keypad right", 7, GDK_KEY_KP_Right, ReportNavigationKey::right, 7},
        {"a letter", 7, GDK_KEY_a, ReportNavigationKey::other, 7},
        {"enter", 7, GDK_KEY_Return, ReportNavigationKey::other, 7},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        list->scrollToY(0);
        settle();
        if (testCase.focusedBefore) {
            ASSERT_TRUE(list->focus().focusRow(*testCase.focusedBefore));
        } else {
            ASSERT_TRUE(list->grab_focus());
        }
        ASSERT_EQ(list->focused().focusedRow(), testCase.focusedBefore);
        std::vector<ReportNavigationKey> reported;
        auto connection = list->signalUserKey().connect([&](ReportNavigationKey key) { reported.push_back(key); });
        pressKey(*list, testCase.keyval);
        connection.disconnect();
        EXPECT_EQ(reported, std::vector<ReportNavigationKey>{testCase.reported});
        std::optional<std::size_t> expected = testCase.focusedAfter;
        if (testCase.keyval == GDK_KEY_Page_Down || testCase.keyval == GDK_KEY_KP_Page_Down)
            expected = rowAtPageBelow(*testCase.focusedBefore);
        if (testCase.keyval == GDK_KEY_Page_Up || testCase.keyval == GDK_KEY_KP_Page_Up)
            expected = list->rowsInRect({0, list->rectOfRow(*testCase.focusedBefore).y - page, 1, 1}).first;
        EXPECT_EQ(list->focused().focusedRow(), expected);
        if (expected) {
            const auto row = list->rectOfRow(*expected);
            const auto visible = list->visibleRect();
            EXPECT_TRUE(row.minY() >= visible.minY() - 1 && row.maxY() <= visible.maxY() + 1)
                << "the focused row is in view";
        }
    }
}

TEST_F(ReportListViewTest, TheFocusedRowStaysBuiltWhileItIsScrolledAway) {
    show(std::make_shared<ButtonRows>(1'000));
    ASSERT_TRUE(list->focus().focusRow(2));
    auto* focused = window.get_focus();
    ASSERT_EQ(focused, &ButtonRows::button(*list->rowWidget(2)));
    for (std::size_t row : {600, 999, 300}) {
        SCOPED_TRACE(row);
        list->scrollToY(list->rectOfRow(row).y);
        settle();
        EXPECT_EQ(list->focused().focusedRow(), 2u);
        EXPECT_EQ(window.get_focus(), focused) << "the focused control is neither recycled nor let go";
        EXPECT_FALSE(list->rowsInRect(list->visibleRect()).first <= 2) << "the row is off screen";
    }
    list->scrollToY(0);
    settle();
    EXPECT_EQ(window.get_focus(), focused);
    EXPECT_EQ(list->rowWidget(2), focused->get_parent());

    // A row of text alone takes no focus: the list keeps it, with the row in view.
    show(std::make_shared<LabelRows>(1'000));
    ASSERT_TRUE(list->focus().focusRow(500));
    EXPECT_EQ(window.get_focus(), list);
    EXPECT_EQ(list->rowsInRect(list->visibleRect()).first <= 500 && list->rowsInRect(list->visibleRect()).second > 500, true);
}

TEST_F(ReportListViewTest, NestedAnchorsAreFoundInsideRealisedRows) {
    show(std::make_shared<LabelRows>(2'000, 40, true));
    navigateTo([&] { return list->nestedAnchorRect(1'500, "item-1500").value_or(list->rectOfRow(1'500)); });
    const auto anchor = list->nestedAnchorRect(1'500, "item-1500");
    ASSERT_TRUE(anchor.has_value());
    const auto row = list->rectOfRow(1'500);
    EXPECT_GT(anchor->y, row.y) << "the third label lies below the row's top";
    EXPECT_LT(anchor->maxY(), row.maxY() + 1);
    EXPECT_NEAR(anchor->y, list->visibleRect().y, 1.0);

    const auto* anchors = list->rows()->nestedAnchors(*list->rowWidget(1'500));
    ASSERT_NE(anchors, nullptr);
    auto* marked = anchors->find("item-1500");
    ASSERT_NE(marked, nullptr);
    EXPECT_NEAR(drawnTop(*marked), 0, 1.0);
    EXPECT_TRUE(list->isRowShown(1'500, "row-1500"));

    EXPECT_EQ(list->nestedAnchorRect(1'500, "item-1499"), std::nullopt) << "another row's anchor";
    EXPECT_EQ(list->nestedAnchorRect(10, "item-10"), std::nullopt) << "a row that is not realised";
    EXPECT_FALSE(list->isRowShown(10, "row-10"));
}

// Content built later: "built" is an item built with anchors of its own, "later" one expected at a place.
class FakeAnchorHolder final : public NestedAnchorHolder {
public:
    std::optional<Held> heldAnchor(const std::string& id) const override {
        if (id == "built" || id == "built-without-it") return Held{&built, {}};
        if (id == "later") return Held{nullptr, graphene_rect_t{{0, 120}, {300, 40}}};
        return std::nullopt;
    }
    void renameAnchors(const IDRenaming& renaming) override { built.rename(renaming); }
    ReaderNestedAnchors built;
};

TEST(ReaderNestedAnchorsTest, AnIdIsFoundWhereItWasNotedOrWhereItsHolderExpectsIt) {
    Gtk::Label first("first"), second("second"), inner("inner");
    Gtk::Box holderWidget;
    FakeAnchorHolder holder;
    holder.built.add("built", inner);
    ReaderNestedAnchors anchors;
    anchors.add("a", first);
    anchors.add("a", second);
    anchors.addHolder(holderWidget, holder);
    EXPECT_EQ(anchors.find("a"), &first) << "the first widget noted with an id keeps it";
    EXPECT_EQ(anchors.find("built"), &inner);
    EXPECT_EQ(anchors.findUnbuilt("built"), std::nullopt);
    EXPECT_EQ(anchors.find("built-without-it"), nullptr) << "only the item that holds an id is looked into";
    EXPECT_EQ(anchors.findUnbuilt("built-without-it"), std::nullopt);
    EXPECT_EQ(anchors.find("later"), nullptr);
    const auto expected = anchors.findUnbuilt("later");
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(expected->holder, &holderWidget);
    EXPECT_EQ(expected->rect.origin.y, 120);
    EXPECT_EQ(anchors.find("nothing"), nullptr);
    // Another capture of the page names the items anew, those its holders built too.
    anchors.rename(IDRenaming{{{"a", "a9"}, {"built", "built9"}}});
    EXPECT_EQ(anchors.find("a9"), &first);
    EXPECT_EQ(anchors.find("a"), nullptr);
    EXPECT_EQ(holder.built.find("built9"), &inner);
    anchors.clear();
    EXPECT_TRUE(anchors.empty());
    EXPECT_EQ(anchors.find("a"), nullptr);
}

// A row that will not wrap: its minimum width is far wider than the window.
class WideRows final : public ReportRowSource {
public:
    std::size_t count() const override { return 3; }
    std::string id(std::size_t row) const override { return std::to_string(row); }
    Gtk::Widget* create(std::size_t, const ShownPart&) override {
        return Gtk::make_managed<Gtk::Label>(std::string(400, 'W'));
    }
};

TEST_F(ReportListViewTest, AWideRowDoesNotWidenTheList) {
    show(std::make_shared<WideRows>(), 500, 300);
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    list->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    EXPECT_LT(minimum, 100);
    EXPECT_LE(list->get_width(), 500);
}

TEST_F(ReportListViewTest, AccessibleRolesAndScreenshot) {
    show(std::make_shared<LabelRows>(10'000));
    // A group, not a list: a screen reader would count the few rows built as the list's items before each row.
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(list->gobj())), GTK_ACCESSIBLE_ROLE_GENERIC);
    ASSERT_NE(list->rowWidget(0), nullptr);
    auto* item = list->rowWidget(0)->get_parent();
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(item->gobj())), GTK_ACCESSIBLE_ROLE_LIST_ITEM);
    EXPECT_TRUE(list->isRowShown(0, "row-0")) << "each row is known by its id";
    EXPECT_FALSE(item->get_focusable()) << "a row is no focus stop of its own";
    EXPECT_TRUE(list->has_css_class("view"));

    list->scrollToY(list->rectOfRow(7'003).y + 12);
    settle();
    const auto png = testing::saveScreenshot(window, "report-list");
    EXPECT_GT(testing::distinctColourCount(png), 2u);
}



TEST_F(ReportListViewTest, RowsWhoseIDsStayKeepTheirWidgets) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
        ReportListView::Placement placement;
        std::vector<std::string> kept;  // brought up to date in their old widgets
        double topAfter;                // the row id index at the top afterwards
    };
    const Case cases[] = {
        {"a row goes", {"a", "b", "c", "d"}, {"a", "c", "d"}, ReportListView::Placement::keep, {"a", "c", "d"}, 0},
        {"a row comes", {"a", "b"}, {"a", "x", "b"}, ReportListView::Placement::keep, {"a", "b"}, 0},
        {"everything changes", {"a", "b"}, {"x", "y"}, ReportListView::Placement::keep, {}, 0},
        {"another page at the top keeps no place", {"a", "b", "c"}, {"a", "b", "c"}, ReportListView::Placement::top,
         {"a", "b", "c"}, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto before = std::make_shared<ButtonRows>(testCase.before);
        show(before);
        std::map<std::string, Gtk::Widget*> widgets;
        for (std::size_t row = 0; row < testCase.before.size(); ++row) widgets[testCase.before[row]] = list->rowWidget(row);

        auto after = std::make_shared<ButtonRows>(testCase.after);
        list->setRows(after, testCase.placement);
        settle();
        EXPECT_EQ(after->updated, testCase.kept);
        for (std::size_t row = 0; row < testCase.after.size(); ++row) {
            const auto& id = testCase.after[row];
            const bool kept = std::find(testCase.kept.begin(), testCase.kept.end(), id) != testCase.kept.end();
            ASSERT_NE(list->rowWidget(row), nullptr) << id;
            EXPECT_EQ(list->rowWidget(row) == widgets[id], kept) << id;
            EXPECT_EQ(std::string(ButtonRows::button(*list->rowWidget(row)).get_label()), id);
        }
        window.unset_child();
    }
}

TEST_F(ReportListViewTest, ANewPageOpensAtTheTopAndTheSamePageStaysWhereItWas) {
    show(std::make_shared<ButtonRows>(500));
    list->scrollToY(list->rectOfRow(300).y + 5);
    settle();
    list->setRows(std::make_shared<ButtonRows>(500), ReportListView::Placement::keep);
    settle();
    EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(300).y + 5, 1.0);
    list->setRows(std::make_shared<ButtonRows>(500), ReportListView::Placement::top);
    settle();
    EXPECT_EQ(list->visibleRect().y, 0);
    EXPECT_NE(list->rowWidget(0), nullptr);
}

// A page's rendered capture brings rows like those shown but named otherwise (every block's number shifted, or other
// names altogether), and rows above the view measured anew: the reader keeps seeing the same rows at the same place.
// Its rows' heights are estimates until they are measured, the top row's too, which may be less than the way into it.
TEST_F(ReportListViewTest, AnotherRenderingOfThePageKeepsTheSameRowsAtTheSamePlace) {
    struct Case {
        const char* name;
        std::string idPrefix;
        std::size_t idShift;
        double estimate;  // of each new row
    };
    const Case cases[] = {
        {"numbers shifted by one", "row-", 1, 30},
        {"named otherwise", "captured-", 0, 30},
        {"estimated shorter than the way into the top row", "captured-", 0, 4},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(std::make_shared<LabelRows>(500, 30));
        navigateTo([&] { return list->rectOfRow(300); });
        list->scrollToY(list->visibleRect().y + 7);
        settle();
        std::map<std::size_t, double> before;  // where each row in view is drawn, by its text's number
        const auto [first, end] = list->rowsInRect(list->visibleRect());
        for (std::size_t row = first; row < end; ++row) before[row] = drawnTop(row);
        ASSERT_GT(before.size(), 3u);

        list->setRows(std::make_shared<LabelRows>(500, testCase.estimate, false, testCase.idPrefix, testCase.idShift),
                      ReportListView::Placement::keep);
        settle();
        for (const auto& [row, top] : before) {
            ASSERT_NE(list->rowWidget(row), nullptr) << row;
            EXPECT_EQ(rowText(row), static_cast<Gtk::Label*>(list->rowWidget(row))->get_text().raw()) << row;
            EXPECT_EQ(drawnTop(row), top) << row;
        }
        window.unset_child();
    }
}

// Widgets made or let go inside a container's allocation leave its ancestors unlaid out: a capture's rows, built
// anew inside the list's allocation, left the whole report blank until the next input. Another rendering of the
// page builds the rows in view before the next frame lays anything out, whether its rows keep their widgets or not.
TEST_F(ReportListViewTest, AnotherRenderingOfThePageBuildsItsRowsInViewBeforeTheNextFrameNotInsideItsLayout) {
    struct Case {
        const char* name;
        bool nested;  // rows of another kind keep no widget: every row in view is made or taken from the spares
    };
    const Case cases[] = {{"rows of the same kind", false}, {"rows of another kind", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(std::make_shared<LabelRows>(500, 30));
        navigateTo([&] { return list->rectOfRow(300); });
        const auto first = list->rowsInRect(list->visibleRect()).first;
        list->setRows(std::make_shared<LabelRows>(500, 30, testCase.nested, "captured-"),
                      ReportListView::Placement::keep);
        std::vector<std::size_t> unbuilt;  // rows in view without a widget as the next frame begins
        bool began = false;
        auto clock = list->get_frame_clock();
        auto handler = clock->signal_update().connect([&] {
            if (std::exchange(began, true)) return;
            const auto [inViewFirst, inViewEnd] = list->rowsInRect(list->visibleRect());
            for (std::size_t row = inViewFirst; row < inViewEnd; ++row) {
                if (!list->rowWidget(row)) unbuilt.push_back(row);
            }
        });
        clock->request_phase(Gdk::FrameClock::Phase::UPDATE);
        ASSERT_TRUE(runMainLoopUntil([&] { return began; }));
        handler.disconnect();
        EXPECT_EQ(unbuilt, std::vector<std::size_t>{});
        settle();
        EXPECT_EQ(list->rowsInRect(list->visibleRect()).first, first);
        window.unset_child();
    }
}

// Back on a page left on its rendered capture's rows: its HTML's rows come first, and give the ids the reader left to
// neighbours (a node more before the blocks shifts every number). The focus and the top return to the rows that say
// what the reader left, not to the neighbours bearing their ids.
TEST_F(ReportListViewTest, APlaceLeftOnRowsNamedOtherwiseReturnsToTheSameRowsNotToTheirIDs) {
    show(std::make_shared<LabelRows>(500, 30, false, "row-", 1));
    navigateTo([&] { return list->rectOfRow(290); });
    list->scrollToY(list->visibleRect().y + 4);
    settle();
    ASSERT_TRUE(list->focus().focusRow(293));
    settle();
    ASSERT_EQ(list->focused().focusedRow(), 293u);
    const auto place = list->place();
    ASSERT_TRUE(place);
    const double focusedTop = drawnTop(293);

    list->setRows(std::make_shared<LabelRows>(20), ReportListView::Placement::top);
    settle();
    list->setRows(std::make_shared<LabelRows>(500, 30), *place);
    settle();
    EXPECT_EQ(list->focused().focusedRow(), 293u) << "the focus went to a neighbour";
    ASSERT_NE(list->rowWidget(290), nullptr);
    EXPECT_EQ(list->rowsInRect(list->visibleRect()).first, 290u) << "another row is at the top";
    EXPECT_EQ(drawnTop(293), focusedTop);
}

TEST_F(ReportListViewTest, NewRowsReturnToAPlaceByItsRowAndTheOffsetIntoIt) {
    show(std::make_shared<ButtonRows>(500));
    list->scrollToY(list->rectOfRow(300).y + 5);
    settle();
    const auto place = list->place();
    ASSERT_TRUE(place);
    EXPECT_EQ(std::pair(place->topRowID, place->offset), std::pair(std::string("row-300"), 5.0));

    // Another page, then the first again with a hundred rows fewer above the place.
    list->setRows(std::make_shared<ButtonRows>(20), ReportListView::Placement::top);
    settle();
    std::vector<std::string> ids;
    for (std::size_t row = 100; row < 500; ++row) ids.push_back("row-" + std::to_string(row));
    list->setRows(std::make_shared<ButtonRows>(ids), *place);
    settle();
    EXPECT_EQ(list->place()->topRowID, place->topRowID);
    EXPECT_EQ(list->place()->offset, place->offset);
    EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(200).y + 5, 1.0);

    list->setRows(std::make_shared<ButtonRows>(50), ReportPlace{"row-300", 5});
    settle();
    EXPECT_EQ(list->visibleRect().y, 0) << "a place whose row is gone opens at the top";
}

TEST_F(ReportListViewTest, RowsScrolledAwayLetGoOfTheirRowsAndFewAreKept) {
    auto rows = std::make_shared<ButtonRows>(2'000);
    show(rows);
    std::size_t mostAlive = 0;
    while (list->visibleRect().maxY() < list->contentHeight() - 1) {
        list->scrollToY(list->visibleRect().y + list->visibleRect().height * 0.7);
        list->layoutIfNeeded();
        mostAlive = std::max(mostAlive, list->rowWidgetCount());
        // Only rows on screen, or in the margins around it, are bound to their rows, once the rows that left
        // have been taken down in a step of their own.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        const auto [first, end] = list->rowsInRect(list->visibleRect());
        EXPECT_LE(rows->bound.size(), end - first + 2 * ReportListView::kMarginRows);
    }
    const auto [first, end] = list->rowsInRect(list->visibleRect());
    EXPECT_LE(mostAlive, end - first + 2 * ReportListView::kMarginRows + 8 + ReportListView::kMaximumSparePerKind);
    EXPECT_LE(list->rowWidgetCount(), end - first + 2 * ReportListView::kMarginRows + ReportListView::kMaximumSparePerKind);
}

// A jump takes the content of the rows it leaves down in a main-loop step of its own; until then they are hidden,
// and rows coming in take their widgets up first.
TEST_F(ReportListViewTest, RowsLeftByAJumpAreHiddenAtOnceAndTheirWidgetsServeTheRowsComingIn) {
    auto rows = std::make_shared<ButtonRows>(2'000);
    show(rows);
    const auto shownRows = [&] {
        std::set<std::string> shown;
        for (auto* child = list->get_first_child(); child; child = child->get_next_sibling()) {
            auto* content = child->get_first_child();
            auto* button = content ? dynamic_cast<Gtk::Button*>(content->get_last_child()) : nullptr;
            if (child->get_child_visible() && button) shown.insert(button->get_label());
        }
        return shown;
    };
    const auto expectedRows = [&] {
        const auto [first, end] = list->rowsInRect(list->visibleRect());
        std::set<std::string> expected;
        for (std::size_t row = first > ReportListView::kMarginRows ? first - ReportListView::kMarginRows : 0;
             row < std::min<std::size_t>(end + ReportListView::kMarginRows, 2'000); ++row) {
            expected.insert("row-" + std::to_string(row));
        }
        return expected;
    };
    const std::size_t widgets = rows->created.size();
    for (const std::size_t target : {1'000, 0, 1'500}) {
        SCOPED_TRACE(target);
        list->scrollToY(list->rectOfRow(target).y);
        list->layoutIfNeeded();
        const auto shown = shownRows();
        const auto expected = expectedRows();
        EXPECT_TRUE(std::includes(expected.begin(), expected.end(), shown.begin(), shown.end()))
            << "a widget of a row that left is still shown";
        EXPECT_TRUE(shown.contains("row-" + std::to_string(target)));
    }
    EXPECT_EQ(rows->created.size(), widgets) << "the rows coming in made widgets of their own";
    settle();
    const auto [first, end] = list->rowsInRect(list->visibleRect());
    EXPECT_LE(rows->bound.size(), end - first + 2 * ReportListView::kMarginRows);
}

// Rows of another report, whose ids are all new.
std::vector<std::string> otherReportIDs(std::size_t count) {
    std::vector<std::string> ids;
    for (std::size_t row = 0; row < count; ++row) ids.push_back("other-" + std::to_string(row));
    return ids;
}

// The report that goes is taken down by the row source that bound it, a few rows a main-loop step; a row of the
// new report takes down only the widget it takes.
TEST_F(ReportListViewTest, TheRowsOfAReportThatGoesAreTakenDownByTheirOwnSourceAFewAStep) {
    for (const bool anotherReport : {false, true}) {
        SCOPED_TRACE(anotherReport ? "another report" : "no report");
        auto before = std::make_shared<ButtonRows>(200);
        show(before);
        ASSERT_TRUE(waitUntilSettled(*list));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        const std::size_t boundBefore = before->bound.size();
        ASSERT_GT(boundBefore, ReportListItemRecycler::kLeavingPerStep + 1);

        auto after = anotherReport ? std::make_shared<ButtonRows>(otherReportIDs(200)) : nullptr;
        list->setRows(after, ReportListView::Placement::top);
        list->layoutIfNeeded();
        if (after) {
            ASSERT_FALSE(after->rebound.empty());
            EXPECT_LE(boundBefore - before->bound.size(), after->rebound.size());
        }
        for (int step = 0; step < 1'000 && !before->bound.empty(); ++step) {
            const std::size_t bound = before->bound.size();
            g_main_context_iteration(nullptr, FALSE);
            EXPECT_LE(bound - before->bound.size(), ReportListItemRecycler::kLeavingPerStep);
        }
        EXPECT_TRUE(before->bound.empty());
        window.unset_child();
    }
}

// The first frame of a new report builds the rows it shows, and its margin rows come in later frames.
TEST_F(ReportListViewTest, TheFirstFrameOfANewReportBuildsOnlyTheRowsItShows) {
    show(std::make_shared<ButtonRows>(200));
    ASSERT_TRUE(waitUntilSettled(*list));
    auto after = std::make_shared<ButtonRows>(otherReportIDs(200));
    list->setRows(after, ReportListView::Placement::top);
    settle();
    const auto [first, end] = list->rowsInRect(list->visibleRect());
    ASSERT_EQ(first, 0u);
    for (std::size_t row = first; row < end; ++row) ASSERT_NE(list->rowWidget(row), nullptr) << row;
    EXPECT_EQ(list->rowWidget(end), nullptr) << "a margin row in the first frame";
    EXPECT_EQ(after->created.size() + after->rebound.size(), end - first);
    ASSERT_TRUE(waitUntilSettled(*list));
    for (std::size_t row = end; row < end + ReportListView::kMarginRows; ++row) EXPECT_NE(list->rowWidget(row), nullptr);
}

TEST_F(ReportListViewTest, TabReachesEveryControlOfEveryRowAndKeepsItInView) {
    constexpr std::size_t kRows = 2'000;
    list = Gtk::make_managed<ReportListView>();
    list->setRows(std::make_shared<ButtonRows>(kRows));
    auto* before = Gtk::make_managed<Gtk::Button>("before");
    auto* after = Gtk::make_managed<Gtk::Button>("after");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->append(*before);
    box->append(*list);
    box->append(*after);
    list->set_vexpand(true);
    window.set_default_size(640, 300);
    window.set_child(*box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(*list));
    ASSERT_TRUE(before->grab_focus());

    const auto tab = [&](GtkDirectionType direction) {
        return gtk_widget_child_focus(GTK_WIDGET(window.gobj()), direction);
    };
    const auto focusedButtonRow = [&]() -> std::optional<std::size_t> {
        const auto row = list->focused().focusedRow();
        if (!row || window.get_focus() != &ButtonRows::button(*list->rowWidget(*row))) return std::nullopt;
        return row;
    };
    const auto inView = [&](Gtk::Widget& widget) {
        graphene_rect_t bounds;
        return gtk_widget_compute_bounds(widget.gobj(), list->gobj(), &bounds) && bounds.origin.y >= -0.5 &&
               bounds.origin.y + bounds.size.height <= list->visibleRect().height + 0.5;
    };

    // Forward: each row's button, in order, one stop per row, each on screen when it has the focus.
    for (std::size_t expected = 0; expected < kRows; ++expected) {
        ASSERT_TRUE(tab(GTK_DIR_TAB_FORWARD));
        auto* focus = window.get_focus();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(inView(*focus)) << "row " << expected;
        ASSERT_EQ(focusedButtonRow(), expected);
    }
    ASSERT_TRUE(tab(GTK_DIR_TAB_FORWARD));
    EXPECT_EQ(window.get_focus(), after) << "past the last row the focus leaves the list";

    // Backward from below: into the last row's button, then on up.
    ASSERT_TRUE(tab(GTK_DIR_TAB_BACKWARD));
    EXPECT_EQ(focusedButtonRow(), kRows - 1);
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(tab(GTK_DIR_TAB_BACKWARD));
    EXPECT_EQ(focusedButtonRow(), kRows - 4);
    EXPECT_TRUE(inView(*window.get_focus()));
}

namespace {

// Rows like a link's in the report: a main button, then two secondary actions; every fifth row has only a
// secondary one, and every tenth row opens a section. Rows rebuild their widgets when their rows come anew; rows
// from the renamed one on have ids of another source, as a capture's content rows may.
class ActionRows final : public ReportRowSource {
public:
    explicit ActionRows(std::size_t count, bool keepWidgets = true,
                        std::size_t renamedFrom = std::numeric_limits<std::size_t>::max())
        : count_(count), keepWidgets_(keepWidgets), renamedFrom_(renamedFrom) {}

    std::size_t count() const override { return count_; }
    std::string id(std::size_t row) const override {
        return (row >= renamedFrom_ ? "captured-row-" : "row-") + std::to_string(row);
    }
    std::string kind(std::size_t row) const override { return row % 5 == 4 ? "lone" : "actions"; }
    bool startsSection(std::size_t row) const override { return row % 10 == 0; }
    Gtk::Widget* create(std::size_t row, const ShownPart&) override {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        if (row % 5 != 4) box->append(*Gtk::make_managed<Gtk::Button>());
        for (int index = 0; index < (row % 5 == 4 ? 1 : 2); ++index) {
            auto* secondary = Gtk::make_managed<Gtk::Button>();
            Accessibility::markSecondary(*secondary);
            box->append(*secondary);
        }
        rebind(*box, row);
        return box;
    }
    bool rebind(Gtk::Widget& widget, std::size_t row, const std::optional<ShownPart>& = std::nullopt) override {
        int index = 0;
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling(), ++index) {
            auto* button = static_cast<Gtk::Button*>(child);
            const bool secondary = Accessibility::isSecondary(*button);
            button->set_label((secondary ? "secondary " + std::to_string(index) + " of " : "main ") + id(row));
            if (secondary) button->set_tooltip_text(button->get_label());
            button->signal_clicked().connect([this, label = std::string(button->get_label())] { clicked.push_back(label); });
        }
        return true;
    }
    bool update(Gtk::Widget& widget, std::size_t row) override { return keepWidgets_ && rebind(widget, row); }
    std::optional<std::size_t> rowHolding(const std::string& id) const override {
        const auto found = held.find(id);
        if (found == held.end()) return std::nullopt;
        return found->second;
    }

    std::vector<std::string> clicked;
    // Ids of items that lie inside a row, and the row holding each.
    std::map<std::string, std::size_t> held;

private:
    std::size_t count_;
    bool keepWidgets_;
    std::size_t renamedFrom_;
};

std::string focusedLabel(Gtk::Window& window) {
    auto* button = dynamic_cast<Gtk::Button*>(window.get_focus());
    return button ? std::string(button->get_label()) : std::string();
}

}  // namespace

TEST_F(ReportListViewTest, TabPassesOverSecondaryActionsWhichArrowsAndTheRowMenuReach) {
    show(std::make_shared<ActionRows>(40), 640, 300);
    const auto tab = [&] { return gtk_widget_child_focus(GTK_WIDGET(window.gobj()), GTK_DIR_TAB_FORWARD); };
    std::vector<std::string> stops;
    ASSERT_TRUE(list->focus().focusRow(0));
    stops.push_back(focusedLabel(window));
    for (int step = 0; step < 6; ++step) {
        ASSERT_TRUE(tab());
        stops.push_back(focusedLabel(window));
    }
    // A row with nothing but a secondary action keeps it as a stop, or the keyboard could never reach it.
    EXPECT_EQ(stops, (std::vector<std::string>{"main row-0", "main row-1", "main row-2", "main row-3",
                                               "secondary 0 of row-4", "main row-5", "main row-6"}));
    // One Tab, one move of the focus: the secondary actions passed over are never focused on the way, where a
    // screen reader would announce each.
    ASSERT_TRUE(list->focus().focusRow(2));
    int moves = 0;
    const auto counting = g_signal_connect(window.gobj(), "notify::focus-widget",
                                           G_CALLBACK(+[](GObject*, GParamSpec*, gpointer count) {
                                               ++*static_cast<int*>(count);
                                           }),
                                           &moves);
    ASSERT_TRUE(tab());
    g_signal_handler_disconnect(window.gobj(), counting);
    EXPECT_EQ(focusedLabel(window), "main row-3");
    EXPECT_EQ(moves, 1);
    // The focused control says where its row stands, rows not built counted, after its name: GTK tells a focused
    // control's description again, and the place would be read twice.
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(window.get_focus()->gobj()),
                                                        GTK_ACCESSIBLE_PROPERTY_LABEL, "main row-3. Row 4 of 40");
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);

    ASSERT_TRUE(list->focus().focusRow(2));
    ASSERT_EQ(focusedLabel(window), "main row-2");
    struct Step {
        guint key;
        const char* focusedAfter;
    };
    for (const Step& step : {Step{GDK_KEY_Right, "secondary 1 of row-2"}, Step{GDK_KEY_Right, "secondary 2 of row-2"},
                             Step{GDK_KEY_Right, "secondary 2 of row-2"}, Step{GDK_KEY_Left, "secondary 1 of row-2"},
                             Step{GDK_KEY_Left, "main row-2"}, Step{GDK_KEY_Left, "main row-2"}}) {
        EXPECT_TRUE(pressKey(*list, step.key));
        EXPECT_EQ(focusedLabel(window), step.focusedAfter);
    }

    // Shift+F10 and the menu key offer the row's secondary actions, named as their buttons are.
    for (const auto& [key, state] : {std::pair{GDK_KEY_F10, GDK_SHIFT_MASK}, std::pair{GDK_KEY_Menu, GdkModifierType(0)}}) {
        ASSERT_TRUE(pressKey(*list, key, state));
        auto* menu = list->rowMenu().rowActionsMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->get_visible());
        auto model = menu->get_menu_model();
        ASSERT_EQ(model->get_n_items(), 2);
        const auto label = model->get_item_attribute(1, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        EXPECT_EQ(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get(), "secondary 2 of row-2");
        // The menu reads the row it acts on, not its type.
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(menu->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                            "Row actions: main row-2");
        EXPECT_EQ(mismatch, nullptr) << mismatch;
        g_free(mismatch);
        menu->popdown();
        ASSERT_TRUE(list->focus().focusRow(2));
    }
    // Chosen, the entry does what its button does.
    auto rows = std::dynamic_pointer_cast<ActionRows>(list->rows());
    ASSERT_TRUE(list->rowMenu().showRowActions(list->focused().focusedRow()));
    ASSERT_TRUE(list->activate_action("report-row.secondary", Glib::Variant<int>::create(1)));
    // A button acts once its press is drawn.
    runMainLoopUntil([&] { return !rows->clicked.empty(); });
    EXPECT_EQ(rows->clicked, std::vector<std::string>{"secondary 2 of row-2"});
    list->rowMenu().rowActionsMenu()->popdown();

    // A row of text alone has no menu to offer: the key says so, and opens no text's own menu either.
    show(std::make_shared<LabelRows>(10));
    ASSERT_TRUE(list->grab_focus());
    EXPECT_TRUE(pressKey(*list, GDK_KEY_Menu));
    EXPECT_FALSE(list->rowMenu().rowActionsMenu() && list->rowMenu().rowActionsMenu()->get_visible());
    EXPECT_TRUE(Accessibility::descriptionOf(*list).starts_with("No actions for this row"))
        << Accessibility::descriptionOf(*list);
    // On the next row, which the list stands for too, the news of the last one is over.
    EXPECT_TRUE(pressKey(*list, GDK_KEY_Down));
    EXPECT_EQ(Accessibility::descriptionOf(*list).find("No actions"), std::string::npos)
        << Accessibility::descriptionOf(*list);
}

TEST_F(ReportListViewTest, ControlKeysWithUpAndDownMoveBetweenSections) {
    show(std::make_shared<ActionRows>(60), 640, 300);
    ASSERT_TRUE(list->focus().focusRow(3));
    struct Step {
        guint key;
        std::size_t sectionRow;
    };
    for (const Step& step : {Step{GDK_KEY_Down, 10}, Step{GDK_KEY_Down, 20}, Step{GDK_KEY_Up, 10}, Step{GDK_KEY_Up, 0},
                             Step{GDK_KEY_Up, 0}}) {
        EXPECT_TRUE(pressKey(*list, step.key, GDK_CONTROL_MASK));
        settle();
        EXPECT_EQ(list->focused().focusedRow(), step.sectionRow);
        EXPECT_EQ(focusedLabel(window), "main row-" + std::to_string(step.sectionRow));
        EXPECT_NEAR(list->visibleRect().y, list->rectOfRow(step.sectionRow).y, 1.0) << "the section at the top";
    }
    // From inside a section, up goes to its own start.
    ASSERT_TRUE(list->focus().focusRow(25));
    EXPECT_TRUE(pressKey(*list, GDK_KEY_Up, GDK_CONTROL_MASK));
    EXPECT_EQ(list->focused().focusedRow(), 20u);
}

TEST_F(ReportListViewTest, AFocusedControlKeepsTheFocusWhenItsRowIsBuiltAnew) {
    struct Case {
        const char* name;
        std::size_t focusedRow;
        bool keepWidgets;
        std::size_t rowsAfter;
        std::string focusedAfter;
        std::size_t focusedRowAfter;
        std::size_t renamedFrom;
        std::optional<std::size_t> heldIn;  // the new row holding the focused row's item inside it
    };
    constexpr auto kNotRenamed = std::numeric_limits<std::size_t>::max();
    const Case cases[] = {
        {"the row's widget is kept", 3, true, 40, "main row-3", 3, kNotRenamed, std::nullopt},
        {"the row is built anew", 3, false, 40, "main row-3", 3, kNotRenamed, std::nullopt},
        {"a secondary action of a row built anew", 7, false, 40, "secondary 1 of row-7", 7, kNotRenamed, std::nullopt},
        {"the row is built anew while scrolled away", 2, false, 400, "main row-2", 2, kNotRenamed, std::nullopt},
        // Gone with the rows after it: the last row left, on its first stop, never the bare list.
        {"the row is gone", 30, false, 20, "secondary 0 of row-19", 19, kNotRenamed, std::nullopt},
        // Named anew with its neighbours below, the row standing in its place among those that stay.
        {"the row and those below are named anew", 7, true, 40, "main captured-row-7", 7, 5, std::nullopt},
        {"every row is named anew", 7, false, 40, "main captured-row-7", 7, 0, std::nullopt},
        // A find showed an image of a table as a row of its own; once it ends, the image lies in the table's row.
        {"the row's item lies inside another row now", 7, false, 40, "main captured-row-12", 12, 0, 12},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(std::make_shared<ActionRows>(400), 640, 300);
        ASSERT_TRUE(list->focus().focusRow(testCase.focusedRow));
        if (testCase.focusedAfter.starts_with("secondary")) {
            ASSERT_TRUE(pressKey(*list, GDK_KEY_Right));
        }
        if (testCase.rowsAfter == 400) {
            list->scrollToY(list->rectOfRow(200).y);
            settle();
        }
        auto after = std::make_shared<ActionRows>(testCase.rowsAfter, testCase.keepWidgets, testCase.renamedFrom);
        if (testCase.heldIn) after->held.emplace("row-" + std::to_string(testCase.focusedRow), *testCase.heldIn);
        list->setRows(after);
        settle();
        EXPECT_EQ(focusedLabel(window), testCase.focusedAfter);
        EXPECT_EQ(list->focused().focusedRow(), testCase.focusedRowAfter);
    }
}

namespace {

// Every third row, from the second, is text alone; the others hold a button. Ids from the renamed row on are of
// another source, as a capture's content rows may be.
class TextAndButtonRows final : public ReportRowSource {
public:
    explicit TextAndButtonRows(std::size_t count, bool keepWidgets = true,
                               std::size_t renamedFrom = std::numeric_limits<std::size_t>::max())
        : count_(count), keepWidgets_(keepWidgets), renamedFrom_(renamedFrom) {}

    static bool isText(std::size_t row) { return row % 3 == 1; }
    std::size_t count() const override { return count_; }
    std::string id(std::size_t row) const override {
        return (row >= renamedFrom_ ? "captured-row-" : "row-") + std::to_string(row);
    }
    std::string kind(std::size_t row) const override { return isText(row) ? "text" : "button"; }
    Gtk::Widget* create(std::size_t row, const ShownPart&) override {
        Gtk::Widget* widget = isText(row) ? static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Label>())
                                          : Gtk::make_managed<Gtk::Button>();
        rebind(*widget, row);
        return widget;
    }
    bool rebind(Gtk::Widget& widget, std::size_t row, const std::optional<ShownPart>& = std::nullopt) override {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) label->set_text(rowText(row));
        if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) button->set_label("main " + id(row));
        return true;
    }
    bool update(Gtk::Widget& widget, std::size_t row) override { return keepWidgets_ && rebind(widget, row); }

private:
    std::size_t count_;
    bool keepWidgets_;
    std::size_t renamedFrom_;
};

}  // namespace

TEST_F(ReportListViewTest, TheListHoldsTheFocusForARowOfTextAloneAndKeysMoveOnFromIt) {
    show(std::make_shared<TextAndButtonRows>(60), 640, 300);
    ASSERT_TRUE(list->focus().focusRow(0));
    struct Step {
        guint keyval;
        std::size_t focusedAfter;
    };
    for (const auto& step : {Step{GDK_KEY_Down, 1}, Step{GDK_KEY_Down, 2}, Step{GDK_KEY_Up, 1}, Step{GDK_KEY_Up, 0},
                             Step{GDK_KEY_Down, 1}, Step{GDK_KEY_Down, 2}, Step{GDK_KEY_Down, 3},
                             Step{GDK_KEY_Down, 4}, Step{GDK_KEY_Down, 5}}) {
        SCOPED_TRACE(step.focusedAfter);
        pressKey(*list, step.keyval);
        EXPECT_EQ(list->focused().focusedRow(), step.focusedAfter);
        if (TextAndButtonRows::isText(step.focusedAfter)) {
            EXPECT_EQ(window.get_focus(), list);
        } else {
            EXPECT_EQ(focusedLabel(window), "main row-" + std::to_string(step.focusedAfter));
        }
    }
}

TEST_F(ReportListViewTest, ARowOfTextAloneKeepsTheFocusWhenTheRowsAreReplaced) {
    struct Case {
        const char* name;
        std::size_t focusedRow;
        bool keepWidgets;
        std::size_t renamedFrom;
    };
    const Case cases[] = {
        {"the row's widget is kept", 4, true, std::numeric_limits<std::size_t>::max()},
        {"the row is built anew", 4, false, std::numeric_limits<std::size_t>::max()},
        {"the rows are named anew", 7, false, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(std::make_shared<TextAndButtonRows>(60), 640, 300);
        ASSERT_TRUE(list->focus().focusRow(testCase.focusedRow));
        ASSERT_EQ(list->focused().focusedRow(), testCase.focusedRow);
        list->setRows(std::make_shared<TextAndButtonRows>(60, testCase.keepWidgets, testCase.renamedFrom));
        settle();
        EXPECT_EQ(list->focused().focusedRow(), testCase.focusedRow);
        EXPECT_EQ(window.get_focus(), list);
        pressKey(*list, GDK_KEY_Down);
        EXPECT_EQ(list->focused().focusedRow(), testCase.focusedRow + 1) << "the keys move on from the row";
    }
}

// Rows of one text each, read where the text stands: the text takes the focus, as a page's values do, in a box
// that reads as it.
class ReadTextRows final : public ReportRowSource {
public:
    explicit ReadTextRows(std::size_t count) : count_(count) {}

    std::size_t count() const override { return count_; }
    std::string id(std::size_t row) const override { return "row-" + std::to_string(row); }
    Gtk::Widget* create(std::size_t row, const ShownPart&) override {
        auto* box = Gtk::make_managed<Gtk::Box>();
        box->append(*Gtk::make_managed<Gtk::Label>(rowText(row)));
        Accessibility::makeReadingStop(*box, rowText(row));
        return box;
    }
    bool update(Gtk::Widget&, std::size_t) override { return true; }

private:
    std::size_t count_;
};

// A text that keeps the focus through new rows says its new place, as news: a screen reader reads no change of a
// text's name ("Row 5 of 16" became "Row 5 of 31" unheard as a find ended).
TEST_F(ReportListViewTest, AFocusedTextSaysItsNewPlaceAfterNewRows) {
    const struct {
        const char* name;
        std::size_t rowsAfter;
        bool asked;        // the reader asked for the new rows (a find), or another report came by itself
        const char* news;  // none: nothing new to say
    } cases[] = {{"more rows", 31, true, "Row 5 of 31"},
                 {"as many rows", 16, true, nullptr},
                 {"more rows of another report of the page", 31, false, nullptr}};
    testing::ManualScheduler clock;
    ViewSchedulerInUse inUse(clock);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(std::make_shared<ReadTextRows>(16), 640, 300);
        ASSERT_TRUE(list->focus().focusRow(4));
        auto* text = window.get_focus();
        ASSERT_TRUE(text && Accessibility::isReadingStop(*text));
        // The focus has been told with a frame, and read.
        ASSERT_TRUE(waitUntilDrawn(window));
        clock.advance(Accessibility::Announcer::kReadingTheFocus);
        list->setRows(std::make_shared<ReadTextRows>(testCase.rowsAfter), ReportListView::Placement::keep,
                      testCase.asked);
        settle();
        ASSERT_EQ(window.get_focus(), text) << "the text keeps the focus";
        const auto description = Accessibility::descriptionOf(*text);
        if (testCase.news) {
            EXPECT_NE(description.find(testCase.news), std::string::npos) << description;
        } else {
            EXPECT_EQ(description.find("Row 5"), std::string::npos) << description;
        }
    }
}

// A control that keeps the focus through new rows says its new place when the reader asked for them (a find). Rows
// that came by themselves (the page's capture) leave it saying what it said: a screen reader reads every change of
// the focused control's name, and heard the row again ("Show full text. Row 2 of 144").
TEST_F(ReportListViewTest, AFocusedControlSaysItsNewPlaceOnlyAfterRowsTheReaderAskedFor) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "rows asked for" : "rows that came by themselves");
        show(std::make_shared<ButtonRows>(16), 640, 300);
        ASSERT_TRUE(list->focus().focusRow(4));
        auto* control = window.get_focus();
        ASSERT_TRUE(control);
        const auto before = Accessibility::placeOf(*control);
        ASSERT_NE(before.find("5 of 16"), std::string::npos) << before;
        list->setRows(std::make_shared<ButtonRows>(31), ReportListView::Placement::keep, asked);
        settle();
        ASSERT_EQ(window.get_focus(), control) << "the control keeps the focus";
        const auto now = Accessibility::placeOf(*control);
        if (asked) {
            EXPECT_NE(now.find("5 of 31"), std::string::npos) << now;
        } else {
            EXPECT_EQ(now, before);
        }
    }
}

TEST_F(ReportListViewTest, TheRowWhoseMenuIsOpenTakesTheFocusBackWhenTheMenuClosesAfterNewRows) {
    for (const bool keepWidgets : {true, false}) {
        SCOPED_TRACE(keepWidgets ? "the row's widget is kept" : "the row is built anew");
        show(std::make_shared<ActionRows>(40), 640, 300);
        ASSERT_TRUE(list->focus().focusRow(3));
        ASSERT_TRUE(pressKey(*list, GDK_KEY_F10, GDK_SHIFT_MASK));
        settle();
        ASSERT_TRUE(list->rowMenu().rowActionsMenu() && list->rowMenu().rowActionsMenu()->get_visible());
        list->setRows(std::make_shared<ActionRows>(40, keepWidgets));
        settle();
        EXPECT_TRUE(list->rowMenu().rowActionsMenu()->get_visible()) << "the new rows leave the menu open";
        list->rowMenu().rowActionsMenu()->popdown();
        settle();
        settle();
        EXPECT_EQ(focusedLabel(window), "main row-3");
    }
}

// Escape from a row's menu leaves the focus on the control the menu was opened on, never on the bare list.
TEST_F(ReportListViewTest, TheRowsMenuGivesTheFocusBackToTheControlItWasOpenedOn) {
    const struct {
        const char* name;
        bool onSecondary;
        const char* focused;
    } cases[] = {
        {"opened on the row's main control", false, "main row-3"},
        {"opened on a secondary action", true, "secondary 1 of row-3"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        show(std::make_shared<ActionRows>(40), 640, 300);
        ASSERT_TRUE(list->focus().focusRow(3));
        if (testCase.onSecondary) {
            ASSERT_TRUE(pressKey(*list, GDK_KEY_Right));
        }
        ASSERT_EQ(focusedLabel(window), testCase.focused);
        ASSERT_TRUE(pressKey(*list, GDK_KEY_F10, GDK_SHIFT_MASK));
        settle();
        ASSERT_TRUE(list->rowMenu().rowActionsMenu() && list->rowMenu().rowActionsMenu()->get_visible());
        list->rowMenu().rowActionsMenu()->popdown();
        runMainLoopUntil([&] { return window.get_focus() != list && focusedLabel(window) == testCase.focused; },
                         std::chrono::seconds(10));
        EXPECT_EQ(focusedLabel(window), testCase.focused);
        EXPECT_NE(window.get_focus(), list) << "the bare list holds the focus";
    }
}

namespace {

// Rows of text alone, but for a button every fifth row.
class MostlyTextRows final : public ReportRowSource {
public:
    explicit MostlyTextRows(std::size_t count, std::string prefix = "row-") : count_(count), prefix_(prefix) {}

    static bool isText(std::size_t row) { return row % 5 != 0; }
    std::size_t count() const override { return count_; }
    std::string id(std::size_t row) const override { return prefix_ + std::to_string(row); }
    std::string kind(std::size_t row) const override { return isText(row) ? "text" : "button"; }
    Gtk::Widget* create(std::size_t row, const ShownPart&) override {
        Gtk::Widget* widget = isText(row) ? static_cast<Gtk::Widget*>(Gtk::make_managed<Gtk::Label>())
                                          : Gtk::make_managed<Gtk::Button>();
        rebind(*widget, row);
        return widget;
    }
    bool rebind(Gtk::Widget& widget, std::size_t row, const std::optional<ShownPart>& = std::nullopt) override {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) label->set_text(prefix_ + rowText(row));
        if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) button->set_label("main " + id(row));
        return true;
    }
    bool update(Gtk::Widget& widget, std::size_t row) override { return rebind(widget, row); }

private:
    std::size_t count_;
    std::string prefix_;
};

// The names the list told assistive technologies while it held the focus, and the one it had as the focus came.
class ListNames {
public:
    explicit ListNames(Gtk::Widget& list) : list_(list), signal_(g_signal_lookup("state-change", GTK_TYPE_AT_CONTEXT)) {
        hook_ = g_signal_add_emission_hook(signal_, 0, &ListNames::record, this, nullptr);
        focusWatch_ = list.property_has_focus().signal_changed().connect([this] {
            if (list_.has_focus()) told.push_back("(focus) " + Accessibility::spokenNameOf(list_));
        });
    }
    ~ListNames() {
        g_signal_remove_emission_hook(signal_, hook_);
        focusWatch_.disconnect();
    }
    ListNames(const ListNames&) = delete;
    ListNames& operator=(const ListNames&) = delete;

    std::vector<std::string> told;

private:
    static gboolean record(GSignalInvocationHint*, guint, const GValue* values, gpointer self) {
        auto& names = *static_cast<ListNames*>(self);
        auto* accessible = gtk_at_context_get_accessible(GTK_AT_CONTEXT(g_value_get_object(&values[0])));
        if (accessible != GTK_ACCESSIBLE(names.list_.gobj()) || !names.list_.has_focus()) return TRUE;
        const auto name = Accessibility::spokenNameOf(names.list_);
        // GTK tells a change once per update; an update that changed nothing of the name adds nothing.
        if (names.told.empty() || names.told.back() != name) names.told.push_back(name);
        return TRUE;
    }

    Gtk::Widget& list_;
    guint signal_;
    gulong hook_ = 0;
    sigc::connection focusWatch_;
};

}  // namespace

// The list holding the focus for a row of text alone reads as that row: its text and place in one name, told
// once per move and before the focus comes, never another row's text or a place among rows that went.
TEST_F(ReportListViewTest, TheListStandingForARowReadsAsItOnceAndNeverAsAnother) {
    show(std::make_shared<MostlyTextRows>(40), 640, 300);
    ASSERT_TRUE(list->focus().focusRow(1));
    settle();
    // What the list says standing for the row: its text, shortened in the middle, and its place after it.
    const auto saysRow = [](const std::string& name, std::size_t row) {
        return name.starts_with("row-" + rowText(row).substr(0, 8)) &&
               name.ends_with(reportRowPositionText(row + 1, 40));
    };
    struct Step {
        const char* name;
        guint keyval;
        // The row of text the list names once as the focus comes to it or moves on to it; none: nothing told.
        std::optional<std::size_t> told;
        bool focusComes;
    };
    const Step steps[] = {
        {"text to text", GDK_KEY_Down, 2, false},
        {"text to text again", GDK_KEY_Down, 3, false},
        {"and again", GDK_KEY_Down, 4, false},
        {"text to a button", GDK_KEY_Down, std::nullopt, false},
        {"a button to text", GDK_KEY_Down, 6, true},
        {"text to a button, back", GDK_KEY_Up, std::nullopt, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ListNames names(*list);
        ASSERT_TRUE(pressKey(*list, step.keyval));
        settle();
        if (!step.told) {
            EXPECT_EQ(names.told, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(names.told.size(), 1u) << ::testing::PrintToString(names.told);
        const auto& told = names.told.front();
        EXPECT_EQ(told.starts_with("(focus) "), step.focusComes) << told;
        EXPECT_TRUE(saysRow(told.starts_with("(focus) ") ? told.substr(8) : told, *step.told)) << told;
    }

    // New rows without the row the list stood for: it reads as the report again, without a place among the old.
    ASSERT_TRUE(list->focus().focusRow(7));
    ASSERT_EQ(window.get_focus(), list);
    ListNames names(*list);
    list->setRows(std::make_shared<MostlyTextRows>(12, "other-"));
    settle();
    for (const auto& name : names.told) {
        EXPECT_EQ(name.find("of 40"), std::string::npos) << name << ": a place among the rows that went";
        EXPECT_EQ(name.find("row-"), std::string::npos) << name << ": the text of a row that went";
    }
    EXPECT_EQ(Accessibility::spokenNameOf(*list).find("of 40"), std::string::npos) << Accessibility::spokenNameOf(*list);
}

}  // namespace ReportListViewTests
} // namespace quiverleaf
