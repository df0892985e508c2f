// What a screen reader hears as Down moves through the report's rows, from the events this process sends on its
// own accessibility bus. A screen reader works through events in the order they come and reads the new focus only
// when it reaches it: every event sent before the focus holds the reading back.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"

namespace quiverleaf::testing {
namespace ReportMovesHeardTests {

using namespace std::chrono_literals;

constexpr const char* kURL = "https://example.com/lakes";

// Paragraphs of a few lines each, many more than a short window shows.
std::string longPage() {
    std::string html = "<title>Lakes</title><main><h1>Lakes</h1>";
    for (int i = 0; i < 60; ++i) {
        html += "<p>Lake " + std::to_string(i) + " lies in a glacial basin.";
        for (int words = 0; words < 12; ++words) html += " Its shores hold reeds, stones and alder trees.";
        html += "</p>";
    }
    return html + "</main>";
}

// Headings and paragraphs that hold links: stops that keep a level, or a description (a link's address).
std::string linkedPage() {
    std::string html = "<title>Harbours</title><main><h1>Harbours</h1>";
    for (int i = 0; i < 12; ++i) {
        html += "<h2>Harbour " + std::to_string(i) + "</h2>";
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            html += "<p>Boats of harbour " + std::to_string(i) + " sail at dawn. See <a href=\"/harbour/" +
                    std::to_string(i) + "/" + std::to_string(paragraph) + "\">its record</a> for the tides.</p>";
        }
    }
    return html + "</main>";
}

bool isFocus(const HeardEvent& event) { return event.type.ends_with("focused") && event.detail != 0; }
bool isRowLeaving(const HeardEvent& event) { return event.type == "object:children-changed:remove"; }

// Each event's type, source and text, in order.
std::string said(const std::vector<HeardEvent>& events) {
    std::string text;
    for (const auto& event : events) text += event.type + " " + event.name + " " + event.text + "\n";
    return text;
}

// The focus on the first row of page text that holds it itself: rows of text above it would stand in the list's own
// focus, which moves otherwise.
bool focusFirstRowOfText(ReportListView& list, const Gtk::Window& window, std::size_t rows) {
    for (std::size_t row = 0; row < rows; ++row) {
        list.bringRowIntoView(row);
        if (list.rows()->kind(row) == "content" && list.focus().focusRow(row) &&
            list.focused().focusedRow() == row && window.get_focus() != &list)
            return true;
    }
    return false;
}

class ReportMovesHeard : public ReportInAWindow {
protected:
    ReportMovesHeard() : ReportInAWindow(kURL, longPage(), 900, 360) {}
};

// Rows scrolled away leave after the new focus is told, not before it, so the reader hears the row at once.
TEST_F(ReportMovesHeard, ADownTellsTheNewFocusBeforeTheRowsThatScrolledAway) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:children-changed"});
    ASSERT_TRUE(waitUntilSettled(window));
    focusWindowSurface(window.gobj());
    auto& list = report->list();
    ASSERT_TRUE(focusFirstRowOfText(list, window, report->rowIDs().size())) << "no paragraph takes the focus";

    int movesWithRowsLeaving = 0;
    for (int move = 0; move < 8; ++move) {
        SCOPED_TRACE("move " + std::to_string(move + 1));
        // The margin rows the last move wanted are built first: they come in after it, a row a frame.
        ASSERT_TRUE(runMainLoopUntil([&] { return !list.buildsMarginRows(); }));
        ASSERT_TRUE(waitUntilSettled(window));
        heard.clear();
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
        // The rows that left are taken down in the steps after the key, all before the list is settled.
        ASSERT_TRUE(waitUntilSettled(window));
        ASSERT_TRUE(heard.hearAllSentSoFar(window));
        const auto events = heard.events();
        const auto focus = std::ranges::find_if(events, isFocus);
        ASSERT_NE(focus, events.end()) << "the move told no new focus";
        EXPECT_EQ(std::count_if(events.begin(), focus, isRowLeaving), 0)
            << "rows left before the focus came: " << said(events);
        if (std::any_of(focus, events.end(), isRowLeaving)) ++movesWithRowsLeaving;
    }
    // The moves scrolled the list, or the order was never put to the test.
    EXPECT_GT(movesWithRowsLeaving, 0);
}

// The stops a Down comes to are told to assistive technologies while the reader waits for no key, not in the turn
// of the move: a screen reader works through each event sent before the focus, and reads the row later by as much.
class ReportMovesHeardThroughLinks : public ReportInAWindow {
protected:
    ReportMovesHeardThroughLinks() : ReportInAWindow(kURL, linkedPage(), 900, 360) {}
};

TEST_F(ReportMovesHeardThroughLinks, ADownSendsTheNewFocusWithNothingOfItBefore) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed", "object:property-change"});
    ASSERT_TRUE(waitUntilSettled(window));
    focusWindowSurface(window.gobj());
    auto& list = report->list();
    ASSERT_TRUE(focusFirstRowOfText(list, window, report->rowIDs().size())) << "no row of the page takes the focus";

    for (int move = 0; move < 12; ++move) {
        SCOPED_TRACE("move " + std::to_string(move + 1));
        ASSERT_TRUE(runMainLoopUntil([&] { return !list.buildsMarginRows(); }));
        ASSERT_TRUE(waitUntilSettled(window));
        heard.clear();
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
        ASSERT_TRUE(runMainLoopUntil([&] { return std::ranges::any_of(heard.events(), isFocus); }));
        const auto events = heard.events();
        const auto focus = std::ranges::find_if(events, isFocus);
        // Of the stop the focus comes to, only that it takes the focus may come first: not its name, description or
        // the states it kept.
        std::vector<HeardEvent> before;
        std::copy_if(events.begin(), focus, std::back_inserter(before), [&](const HeardEvent& event) {
            return event.name == focus->name && event.type != "object:state-changed:focused" &&
                   event.type != "object:state-changed:focusable";
        });
        EXPECT_TRUE(before.empty()) << "told before the focus came to " << focus->name << ":\n" << said(before);
    }
}

}  // namespace ReportMovesHeardTests
}  // namespace quiverleaf::testing
