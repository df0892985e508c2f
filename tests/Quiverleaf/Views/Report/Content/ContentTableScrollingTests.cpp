// A page laid out with a wide table whose first cell holds the whole story, turned with a mouse wheel through the
// X server: the report moves wherever the pointer rests, over a cell, beside the cells or outside the table. The
// table scrolls sideways to a control the focus moves to.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Quiverleaf/Model/Report/ReportScrollDistance.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"

namespace quiverleaf::testing {
namespace ContentTableScrollingTests {

using namespace std::chrono_literals;
constexpr const char* kPage = "https://example.com/story";

// A short introduction, then a table twelve cells wide, wider than the report, whose first cell holds sixty paragraphs
// with links.
std::string storyInATable() {
    std::string html = "<!doctype html><title>Story</title><main><h1>Story</h1>";
    for (int paragraph = 0; paragraph < 4; ++paragraph)
        html += "<p>Introduction " + std::to_string(paragraph) + ": the village and its river, told plainly.</p>";
    html += "<table><tr><td>";
    for (int paragraph = 0; paragraph < 60; ++paragraph) {
        html += "<p>Paragraph " + std::to_string(paragraph) + " of the story, where <a href=\"/works/" +
                std::to_string(paragraph) + "\">the river</a> turned north one winter and never came back, and "
                "everyone listening between the silver harbour letters had been waiting for years.</p>";
    }
    html += "</td>";
    for (int note = 0; note < 10; ++note) html += "<td>Side note " + std::to_string(note) + "</td>";
    html += "<td><a href=\"/notes\">Last note</a></td></tr></table>";
    for (int paragraph = 0; paragraph < 4; ++paragraph)
        html += "<p>Afterword " + std::to_string(paragraph) + ": what became of the village.</p>";
    return html + "</main>";
}

class ContentTableScrollingTest : public ReportInAWindow {
protected:
    ContentTableScrollingTest() : ReportInAWindow(kPage, storyInATable(), 1000, 800) {}

    // The point of the widget at the fractions of its shown width and height, in the window surface's coordinates.
    std::optional<std::pair<int, int>> surfacePoint(Gtk::Widget& widget, double across, double down) {
        graphene_rect_t bounds;
        if (!gtk_widget_compute_bounds(GTK_WIDGET(widget.gobj()), GTK_WIDGET(window.gobj()), &bounds)) return std::nullopt;
        // Only the part inside the list's view is under the pointer.
        graphene_rect_t view;
        if (!gtk_widget_compute_bounds(GTK_WIDGET(report->list().gobj()), GTK_WIDGET(window.gobj()), &view))
            return std::nullopt;
        graphene_rect_t shown;
        if (!graphene_rect_intersection(&bounds, &view, &shown)) return std::nullopt;
        double offsetX = 0, offsetY = 0;
        gtk_native_get_surface_transform(GTK_NATIVE(window.gobj()), &offsetX, &offsetY);
        return std::pair{static_cast<int>(shown.origin.x + shown.size.width * across + offsetX),
                         static_cast<int>(shown.origin.y + shown.size.height * down + offsetY)};
    }
    // The label of the block row whose text holds the words, as built now.
    StyledTextLabel* labelContaining(const std::string& words) {
        for (auto* label : descendants<StyledTextLabel>(report->list())) {
            if (label->styledText().text.find(words) != std::string::npos && label->get_mapped()) return label;
        }
        return nullptr;
    }
    // The grid of the table's cells, scrolling sideways.
    Gtk::Widget* tableGrid() {
        for (auto* scroller : descendants<SidewaysScroller>(report->list())) {
            if (scroller->get_mapped()) return scroller;
        }
        return nullptr;
    }
    // The table's sideways position, where its scroller is one.
    std::optional<double> tableOffset() {
        const auto scrollers = descendants<SidewaysScroller>(report->list());
        if (scrollers.empty()) return std::nullopt;
        return scrollers.front()->adjustment()->get_value();
    }
    void settle() { ASSERT_TRUE(waitUntilSettled(window)); }
};

TEST_F(ContentTableScrollingTest, TheWheelScrollsTheReportOverATableAndTheFocusScrollsTheTableSideways) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "the wheel cannot be turned: " << why;
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    harness.model->requestReportNavigation(std::string(rawValue(ReaderPane::content)), ReaderPane::content);
    ASSERT_TRUE(runMainLoopUntil([&] { return !harness.model->reportNavigation().has_value(); }));
    auto& list = report->list();
    const double notch = reportScrollDistance(1, ScrollDeltaUnit::wheelNotches, list.visibleRect().height);

    struct Place {
        const char* name;
        // Where the report stands first: the words of a paragraph brought to the middle of the view.
        const char* words;
        // Where the pointer rests.
        std::function<std::optional<std::pair<int, int>>()> pointer;
    };
    const Place places[] = {
        {"over a paragraph before the table", "Introduction 3",
         [&]() -> std::optional<std::pair<int, int>> {
             auto* label = labelContaining("Introduction 3");
             return label ? surfacePoint(*label, 0.5, 0.5) : std::nullopt;
         }},
        {"over the story's cell", "Paragraph 20",
         [&]() -> std::optional<std::pair<int, int>> {
             auto* label = labelContaining("Paragraph 20");
             return label ? surfacePoint(*label, 0.3, 0.5) : std::nullopt;
         }},
        {"over the table beside its tall cell", "Paragraph 30",
         [&]() -> std::optional<std::pair<int, int>> {
             auto* grid = tableGrid();
             return grid ? surfacePoint(*grid, 0.6, 0.5) : std::nullopt;
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // Down the report until the words are built, then to the middle of the view.
        StyledTextLabel* label = nullptr;
        for (int step = 0; step < 100 && !(label = labelContaining(place.words)); ++step) {
            list.scrollToY(list.visibleRect().y + list.visibleRect().height / 2);
            settle();
        }
        ASSERT_TRUE(label);
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(label->gobj()), GTK_WIDGET(list.gobj()), &bounds));
        list.scrollToY(list.visibleRect().y + bounds.origin.y - list.visibleRect().height / 2);
        settle();
        const auto pointer = place.pointer();
        ASSERT_TRUE(pointer);
        const double before = list.visibleRect().y;
        turnWheelAt(window.gobj(), pointer->first, pointer->second, 2);
        runMainLoopUntil([&] { return list.visibleRect().y >= before + 2 * notch - 1; });
        EXPECT_NEAR(list.visibleRect().y, before + 2 * notch, 1.0) << "the report did not follow the wheel";
        turnWheelAt(window.gobj(), pointer->first, pointer->second, -1);
        runMainLoopUntil([&] { return list.visibleRect().y <= before + notch + 1; });
        EXPECT_NEAR(list.visibleRect().y, before + notch, 1.0) << "the report did not follow the wheel back";
    }

    // The keyboard reaches what the wheel does not: a link in the last column, off to the side, scrolls the table
    // sideways as it takes the focus.
    auto* link = labelContaining("Last note");
    ASSERT_TRUE(link && link->get_focusable());
    const auto tableBefore = tableOffset();
    ASSERT_TRUE(tableBefore) << "the table does not scroll sideways";
    EXPECT_EQ(*tableBefore, 0);
    link->grab_focus();
    settle();
    EXPECT_GT(*tableOffset(), *tableBefore);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(link->gobj()), GTK_WIDGET(list.gobj()), &bounds));
    EXPECT_GE(bounds.origin.x, 0);
    EXPECT_LE(bounds.origin.x + bounds.size.width, list.visibleRect().width);
    saveScreenshot(window, "content-table-focus-in-last-column");
}

}  // namespace ContentTableScrollingTests
}  // namespace quiverleaf::testing
