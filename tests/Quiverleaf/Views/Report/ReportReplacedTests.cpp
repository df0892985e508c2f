// The report replaced by another of the same page, as the page's rendered capture replaces the report of its HTML:
// the row the reader is on stays the very widget it was, with the focus where it was, so a screen reader hears
// nothing of it again. The capture may name every block anew (a node more or less before them shifts their ids).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Content/ContentTableView.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"
#include "Quiverleaf/Views/Report/ReportRowView.h"

namespace quiverleaf::testing {
namespace ReportReplacedTests {

using namespace std::chrono_literals;

constexpr const char* kURL = "https://example.com/otters";
constexpr const char* kOtherURL = "https://example.com/voles";

std::string fetchedPage() {
    std::string html = "<title>Otters</title><main><h1>Otters</h1>";
    for (int i = 0; i < 8; ++i) html += "<p>Paragraph number " + std::to_string(i) + " about otters.</p>";
    return html + "<h2>Where they live</h2><ul><li>Rivers</li><li>Lakes</li></ul>"
                  "<table><tr><th>River<th>Otters<tr><td>Amber River<td>12</table>"
                  "<p><img src=/otter.jpg alt='An otter on a rock'></p>"
                  "<a href=/dens>Dens</a> <a href=/food>Food</a></main>";
}

// What a capture of the page may hold: the same, or the same with a node more before the content, which gives
// every block after it another id.
struct Capture {
    const char* name;
    std::function<std::string()> html;
};
const Capture kCaptures[] = {
    {"the same page", [] { return fetchedPage(); }},
    {"every block named anew",
     [] {
         auto html = fetchedPage();
         return html.replace(html.find("<main>"), 6, "<main><!-- added by a script -->");
     }},
};

// The row a reader may stand on: found by its kind and what it says, and the control in it the reader is on.
struct Stop {
    const char* name;
    const char* kind;
    const char* says;  // a piece of its text; none for a section, found by its id
    const char* id = nullptr;
    const char* on = nullptr;  // a piece of the focused control's name; none for the row's first stop
    // The capture tells more in the row: a crawler's card names the original response its rules were read from.
    bool captureTellsMore = false;
};
const Stop kStops[] = {
    {"a paragraph", "content", "Paragraph number 3 "},
    {"a heading of the page", "content", "Where they live"},
    {"a list item", "content", "Lakes"},
    {"the Links section's header", "section", nullptr, "Links"},
    {"the Content section's header", "section", nullptr, "Content"},
    {"the Overview", "section", nullptr, "Overview"},
    {"an outline heading", "heading", "Where they live"},
    {"a table's line", "content", "Amber River", nullptr, "Amber River"},
    {"an image in the content", "content", "An otter on a rock"},
    {"an image's card", "image", "An otter on a rock"},
    {"a link's destination", "destination", "Dens"},
    {"a crawler's card", "section", nullptr, "Access", "Googlebot", true},
};

std::string textOf(Gtk::Widget& row) {
    std::string text;
    for (auto* label : descendants<Gtk::Label>(row)) text += std::string(label->get_text()) + "\n";
    return text;
}

std::string firstTextOf(Gtk::Widget& row) {
    const auto text = textOf(row);
    return text.substr(0, text.find('\n'));
}

using HeldWidget = std::shared_ptr<GtkWidget>;
HeldWidget hold(Gtk::Widget* widget) {
    return widget ? HeldWidget(GTK_WIDGET(g_object_ref(widget->gobj())), g_object_unref) : nullptr;
}

class ReportReplaced : public ReportInAWindow {
protected:
    ReportReplaced() : ReportInAWindow(kURL, fetchedPage(), 1000, 700) {
        harness.robotsTexts[kURL] = "User-agent: GPTBot\nDisallow: /\n";
        harness.pages[kOtherURL] = "<title>Voles</title><main><h1>Voles</h1><p>Voles dig.</p>"
                                   "<a href=/burrows>Burrows</a></main>";
    }

    // Brings the stop's row in and gives it the focus; its index, or none when no row is that stop.
    std::optional<std::size_t> focus(const Stop& stop) {
        auto& list = report->list();
        const auto ids = report->rowIDs();
        for (std::size_t row = 0; row < ids.size(); ++row) {
            list.bringRowIntoView(row);
            auto* widget = dynamic_cast<ReportRowView*>(list.rowWidget(row));
            if (!widget || list.rows()->kind(row) != stop.kind) continue;
            const bool found = stop.id ? ids[row] == stop.id : textOf(*widget).find(stop.says) != std::string::npos;
            if (!found) continue;
            if (!list.focus().focusRow(row) || list.focused().focusedRow() != row) return std::nullopt;
            if (stop.on && !focusControl(*widget, stop.on)) return std::nullopt;
            return row;
        }
        return std::nullopt;
    }

    bool focusControl(Gtk::Widget& row, const std::string& named) {
        for (auto* widget : descendants<Gtk::Widget>(row)) {
            if (widget->get_focusable() && Accessibility::nameOf(*widget).find(named) != std::string::npos)
                return widget->grab_focus();
        }
        return false;
    }

    void deliver(const Capture& capture) {
        harness.deliverCapture(kURL, capture.html());
        harness.settle();
        ASSERT_EQ(harness.model->snapshot()->provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM);
        ASSERT_TRUE(waitUntilSettled(window));
    }
};

TEST_F(ReportReplaced, TheFocusedRowKeepsItsWidgetAndItsFocus) {
    ASSERT_TRUE(waitUntilDrawn(window));
    for (const auto& capture : kCaptures) {
        for (const auto& stop : kStops) {
            SCOPED_TRACE(std::string(stop.name) + ", " + capture.name);
            harness.visit(kURL);
            ASSERT_TRUE(waitUntilSettled(window));
            const auto row = focus(stop);
            ASSERT_TRUE(row.has_value()) << "no row is " << stop.name;
            // A table's cells to the side come after the row.
            ASSERT_TRUE(waitUntilSettled(window));
            const auto rowWidget = hold(report->list().rowWidget(*row));
            const auto focused = hold(window.get_focus());
            const auto said = textOf(*report->list().rowWidget(*row));

            deliver(capture);
            const auto now = report->list().focused().focusedRow();
            ASSERT_TRUE(now.has_value()) << "the focus left the rows";
            EXPECT_EQ(hold(report->list().rowWidget(*now)), rowWidget) << "the row was built anew";
            EXPECT_EQ(hold(window.get_focus()), focused) << "another control took the focus";
            if (!stop.captureTellsMore) {
                EXPECT_EQ(textOf(*report->list().rowWidget(*now)), said);
            }
            // A table renamed by its view is the one its section keeps: held once, not beside the capture's copy.
            for (auto* section : descendants<ReaderDocumentSection>(*report->list().rowWidget(*now))) {
                const auto tables = descendants<ContentTableView>(*section);
                if (!section->drawnItem() || tables.empty()) continue;
                EXPECT_EQ(&tables.front()->table(), std::get_if<ContentTable>(&section->drawnItem()->body));
            }
        }
    }
}

// Back on a page the reader left on a row of its rendered capture: the page comes back from its HTML first, which
// names its blocks otherwise, and the focus still returns to that row, found by its place in its section. A text
// the focus returns to is read without its description: it tells the arrival once it has been read.
TEST_F(ReportReplaced, BackReturnsTheFocusToTheRowLeftThoughTheCaptureNamedItOtherwise) {
    ASSERT_TRUE(waitUntilDrawn(window));
    const Stop returnedTo[] = {kStops[0], kStops[2], kStops[7]};
    for (const auto& stop : returnedTo) {
        SCOPED_TRACE(stop.name);
        harness.visit(kURL);
        ASSERT_TRUE(waitUntilSettled(window));
        deliver(kCaptures[1]);
        const auto row = focus(stop);
        ASSERT_TRUE(row.has_value()) << "no row is " << stop.name;
        // Its first text: a table's lines are built as they are reached.
        const auto said = firstTextOf(*report->list().rowWidget(*row));
        harness.visit(kOtherURL);
        ASSERT_TRUE(waitUntilSettled(window));
        ASSERT_TRUE(report->list().focus().focusInView());

        // What the control the focus comes to says as it comes.
        std::string toldWithTheFocus;
        bool textHadTheFocus = false;
        auto watch = window.property_focus_widget().signal_changed().connect([&] {
            auto* focus = window.get_focus();
            if (!focus || !toldWithTheFocus.empty()) return;
            toldWithTheFocus = Accessibility::descriptionOf(*focus) + " ";
            textHadTheFocus = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focus->gobj())) ==
                              GTK_ACCESSIBLE_ROLE_LABEL;
        });
        harness.model->navigateHistory(-1);
        harness.settle();
        ASSERT_TRUE(waitUntilSettled(window));
        watch.disconnect();
        const auto now = report->list().focused().focusedRow();
        ASSERT_TRUE(now.has_value()) << "the focus left the rows";
        EXPECT_EQ(firstTextOf(*report->list().rowWidget(*now)), said);
        if (textHadTheFocus) {
            EXPECT_EQ(toldWithTheFocus.find("Report ready"), std::string::npos) << "told with the text's focus";
        }
        EXPECT_TRUE(runMainLoopUntil(
            [&] { return Accessibility::descriptionOf(*window.get_focus()).starts_with("Report ready: Otters"); }, 5s))
            << Accessibility::descriptionOf(*window.get_focus());
    }
}

// Back on a page left from outside its report (the address field), the focus in the report goes to the top of the
// page returned to, not to a row of the page left that happens to bear the same id there.
TEST_F(ReportReplaced, BackToAPageLeftFromOutsideItsReportFocusesItsTop) {
    ASSERT_TRUE(waitUntilDrawn(window));
    harness.visit(kURL);
    ASSERT_TRUE(waitUntilSettled(window));
    window.unset_focus();
    harness.visit(kOtherURL);
    ASSERT_TRUE(waitUntilSettled(window));
    ASSERT_TRUE(focus(kStops[3]).has_value()) << "the other page has no Links section";

    harness.model->navigateHistory(-1);
    harness.settle();
    ASSERT_TRUE(waitUntilSettled(window));
    const auto now = report->list().focused().focusedRow();
    ASSERT_TRUE(now.has_value()) << "the focus left the rows";
    std::size_t top = 0;
    while (top < report->list().rowCount() && !report->list().rows()->isStop(top)) ++top;
    EXPECT_EQ(*now, top) << report->rowIDs()[*now];
}

// As a screen reader hears it: nothing of the row the reader is on, neither a new focus nor its name or place told
// again. Heard from the events this process sends on its own accessibility bus.
TEST_F(ReportReplaced, NothingOfTheFocusedRowIsHeardAgain) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:property-change:accessible-name",
                                 "object:property-change:accessible-description"});
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    for (const auto& capture : kCaptures) {
        for (const auto& stop : kStops) {
            SCOPED_TRACE(std::string(stop.name) + ", " + capture.name);
            harness.visit(kURL);
            ASSERT_TRUE(waitUntilSettled(window));
            ASSERT_TRUE(focus(stop).has_value()) << "no row is " << stop.name;
            const std::string focusedName = Accessibility::nameOf(*window.get_focus());
            // What the focus told is heard before the capture comes.
            ASSERT_TRUE(waitUntilSettled(window));
            ASSERT_TRUE(heard.hearAllSentSoFarAndClear(window));

            deliver(capture);
            // What the new rows tell comes in the turns after them, the news our own timers tell included
            // (Announcer); nothing says when the last of it has come.
            runMainLoopUntil([] { return false; }, 700ms);
            std::vector<std::string> told;
            for (const auto& event : heard.events()) {
                const bool focus = event.type.ends_with("focused") && event.detail != 0;
                if (focus || event.name == focusedName)
                    told.push_back(event.type + " " + event.name + " " + event.text);
            }
            EXPECT_TRUE(told.empty()) << focusedName << ": " << ::testing::PrintToString(told);
        }
    }
}

}  // namespace ReportReplacedTests
}  // namespace quiverleaf::testing
