// How a screen reader user walks the report's content with the arrow keys: a table of data line by line, a table
// that lays a page out block by block, rows with nothing of their own to read passed over.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <regex>
#include <string>
#include <vector>

#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {
namespace ReportReadingStopsTests {

using testing::canPressKeys;
using testing::focusWindowSurface;
using testing::pressKeysAndWait;
using testing::runMainLoopUntil;
using testing::waitUntilDrawn;
using testing::waitUntilSettled;

constexpr int kLines = 40;
// What the table's first stop says.
constexpr const char* kTableStop = "Table, 40 rows, 3 columns. Films by year";

// A list page: a paragraph, a captioned table of films taller than the window with a line of column headers, one
// director a link, then a list whose items hold their words in paragraphs.
std::string filmsPage() {
    std::string html = "<title>Films</title><main><h1>Films</h1><p>Before the table.</p><table>"
                       "<caption>Films by year</caption><tr><th>Year</th><th>Title</th><th>Director</th></tr>";
    for (int line = 1; line < kLines; ++line) {
        const auto year = std::to_string(1900 + line);
        const std::string director = line == 2 ? "<a href=\"/someone\">Someone</a>" : "Someone";
        html += "<tr><td>" + year + "</td><td>Film of " + year + "</td><td>" + director + "</td></tr>";
    }
    return html + "</table><ul><li><p>After one.</p></li><li><p>After two.</p></li></ul></main>";
}

class ReportReadingStopsTest : public testing::ReportInAWindow {
protected:
    ReportReadingStopsTest() : ReportReadingStopsTest("https://example.com/films", filmsPage()) {}
    ReportReadingStopsTest(const std::string& url, const std::string& page) : ReportInAWindow(url, page, 1000, 700) {}

    // The first row whose text holds the words, brought into view.
    std::optional<std::size_t> rowWithText(const std::string& words) {
        auto& list = report->list();
        for (std::size_t row = 0; row < list.rowCount(); ++row) {
            list.bringRowIntoView(row);
            const auto found = list.realisedRows().find(row);
            if (found != list.realisedRows().end() && found->second->text().find(words) != std::string::npos) return row;
        }
        return std::nullopt;
    }
    std::string focusName() {
        auto* focus = window.get_focus();
        return focus ? Accessibility::nameOf(*focus) : std::string();
    }
    std::string focusPlace() {
        auto* focus = window.get_focus();
        const auto row = report->list().focused().focusedRow();
        if (!focus || !row) return {};
        return report->list().realisedRows().at(*row)->placeOf(*focus);
    }
    // The window active and the paragraph before the table focused, as a reader would start.
    void focusTheParagraphBeforeTheTable() {
        ASSERT_TRUE(waitUntilDrawn(window));
        focusWindowSurface(window.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
        const auto before = rowWithText("Before the table");
        ASSERT_TRUE(before);
        ASSERT_TRUE(report->list().focus().focusRow(*before));
    }
    // The rows and cards around the focus come later, once a screen reader has had its answer: the keys do not
    // wait for them.
    void press(unsigned key) { ASSERT_TRUE(pressKeysAndWait({key})); }
};

TEST_F(ReportReadingStopsTest, DownAndUpReadATableLineByLineAndPassRowsWithoutTextOfTheirOwn) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_NO_FATAL_FAILURE(focusTheParagraphBeforeTheTable());
    auto& list = report->list();

    // The table says its size as the reader comes to it, then each line with its column's headers and its place.
    press(GDK_KEY_Down);
    EXPECT_EQ(focusName(), kTableStop);
    const auto tableRow = list.focused().focusedRow();
    ASSERT_TRUE(tableRow);
    // The row is named by its place: unnamed, a screen reader reads it out of every text it holds, asking each of the
    // table's cells where it lies, at every move inside it.
    EXPECT_EQ(Accessibility::nameOf(*list.realisedRows().at(*tableRow)),
              "Row " + std::to_string(*tableRow + 1) + " of " + std::to_string(list.rowCount()));
    press(GDK_KEY_Down);
    EXPECT_EQ(focusName(), "Year. Title. Director");
    EXPECT_EQ(focusPlace(), "Table row 1 of 40");
    for (int line = 1; line < kLines && !HasFatalFailure(); ++line) {
        press(GDK_KEY_Down);
        const auto year = std::to_string(1900 + line);
        EXPECT_EQ(focusName(), "Year: " + year + ". Title: Film of " + year + ". Director: Someone") << line;
        EXPECT_EQ(focusPlace(), "Table row " + std::to_string(line + 1) + " of 40");
        EXPECT_EQ(list.focused().focusedRow(), tableRow) << "the lines are the table's row's own";
        if (line == 2) {
            // A line's link comes after the line, before the next line: what a mouse reaches, the keyboard does.
            press(GDK_KEY_Down);
            auto* link = dynamic_cast<StyledTextLabel*>(window.get_focus());
            ASSERT_NE(link, nullptr);
            EXPECT_NE(std::string(link->get_text()).find("Someone"), std::string::npos);
            EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(link->gobj())), GTK_ACCESSIBLE_ROLE_LINK)
                << "a cell's link reads as a label";
            EXPECT_EQ(list.focused().focusedRow(), tableRow);
        }
    }

    // Past the last line, over the list and its item, which have no words of their own, to the item's words.
    press(GDK_KEY_Down);
    auto* text = dynamic_cast<StyledTextLabel*>(window.get_focus());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->get_text()), "After one.");
    // Their markup is in the menu of the row they hold; the item's own is the row's "LI" label, as the item's words
    // stand on its line.
    ASSERT_TRUE(list.rowMenu().showRowActions(list.focused().focusedRow()));
    auto* menu = list.rowMenu().rowActionsMenu();
    ASSERT_NE(menu, nullptr);
    const auto model = menu->get_menu_model();
    std::vector<std::string> titles;
    for (int item = 0; item < model->get_n_items(); ++item) {
        const auto title = model->get_item_attribute(item, Gio::MenuModel::Attribute::LABEL, Glib::VariantType("s"));
        titles.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(title).get());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Inspect Markup", "Inspect UL markup"}));
    menu->popdown();
    ASSERT_TRUE(runMainLoopUntil([&] { return window.get_focus() == text; }));

    // Up goes back to the table's last line, and on up through its lines to its size.
    press(GDK_KEY_Up);
    EXPECT_EQ(focusPlace(), "Table row 40 of 40");
    EXPECT_EQ(focusName(), "Year: 1939. Title: Film of 1939. Director: Someone");
    for (int line = kLines - 1; line > 3 && !HasFatalFailure(); --line) press(GDK_KEY_Up);
    EXPECT_EQ(focusPlace(), "Table row 4 of 40");
    press(GDK_KEY_Up);
    auto* link = dynamic_cast<StyledTextLabel*>(window.get_focus());
    ASSERT_NE(link, nullptr);
    EXPECT_NE(std::string(link->get_text()).find("Someone"), std::string::npos);
    press(GDK_KEY_Up);
    EXPECT_EQ(focusPlace(), "Table row 3 of 40");
    press(GDK_KEY_Up);
    press(GDK_KEY_Up);
    EXPECT_EQ(focusPlace(), "Table row 1 of 40");
    press(GDK_KEY_Up);
    EXPECT_EQ(focusName(), kTableStop);
    press(GDK_KEY_Up);
    EXPECT_TRUE(list.focused().focusedRow() < tableRow);
}

// Tab meets a table as one stop, as Down does first: the stop that says its size and caption. Its caption and its
// lines, a cell's link among them, are no stops of Tab's; Tab goes on past the table.
TEST_F(ReportReadingStopsTest, TabStopsOnATableOnceAtItsSize) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_NO_FATAL_FAILURE(focusTheParagraphBeforeTheTable());
    const auto textOfFocus = [&] {
        auto* text = dynamic_cast<Gtk::Label*>(window.get_focus());
        return text ? std::string(text->get_text()) : focusName();
    };
    // The lines in view are built once drawn, as a reader's next key finds them.
    const auto tab = [&](bool back = false) {
        ASSERT_TRUE(waitUntilSettled(window));
        if (back) {
            ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Shift_L, GDK_KEY_Tab}));
        } else {
            press(GDK_KEY_Tab);
        }
    };

    tab();
    EXPECT_EQ(focusName(), kTableStop);
    tab();
    EXPECT_EQ(textOfFocus(), "After one.");
    tab(/*back=*/true);
    EXPECT_EQ(focusName(), kTableStop);
    tab(/*back=*/true);
    EXPECT_EQ(textOfFocus(), "Before the table.");

    // From a line Down came to, Tab goes on past the table.
    tab();
    press(GDK_KEY_Down);
    press(GDK_KEY_Down);
    EXPECT_EQ(focusPlace(), "Table row 2 of 40");
    tab();
    EXPECT_EQ(textOfFocus(), "After one.");
}

// A page that declares a sharing image: nothing listens where it lies, so it is never drawn.
class PreviewsReadingStopsTest : public testing::ReportInAWindow {
protected:
    PreviewsReadingStopsTest()
        : ReportInAWindow("https://example.com/shared",
                          "<title>Shared page</title><meta property=\"og:image\" content=\"http://127.0.0.1:9/share.png\">"
                          "<meta property=\"og:title\" content=\"Shared title\"><p>Text.</p>",
                          1000, 700) {}
    std::string focusName() {
        auto* focus = window.get_focus();
        return focus ? Accessibility::nameOf(*focus) : std::string();
    }
};

// Down reads the message preview's heading and texts before the sharing image that lies inside the preview's card,
// as they stand: the heading above the image.
TEST_F(PreviewsReadingStopsTest, DownReadsTheMessagePreviewBeforeItsImage) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    ASSERT_TRUE(report->list().focus().focusRow(0));
    for (int move = 0; move < 12 && !focusName().starts_with("Google-style search result"); ++move)
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    ASSERT_TRUE(focusName().starts_with("Google-style search result")) << focusName();
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    EXPECT_TRUE(focusName().starts_with("Message link preview. Shared title")) << focusName();
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    EXPECT_EQ(focusName(), "Open sharing image");
}

// A scores table as pages write it: a spacer line, a line a script folded away, one hidden by its attribute, and a
// line whose cell holds links.
std::string scoresPage() {
    return "<title>Scores</title><main><h1>Scores</h1><p>Before the table.</p><table>"
           "<tr><th>Name</th><th>Score</th></tr>"
           "<tr><td>Ada</td><td>12</td></tr>"
           "<tr><td>&nbsp;</td><td></td></tr>"
           "<tr style=\"display: none\"><td>Folded</td><td>1</td></tr>"
           "<tr><td>Bob (<a href=\"/bob\">profile</a>, <a href=\"/bob/games\">games</a>)</td><td>9</td></tr>"
           "<tr hidden><td>Hidden</td><td>4</td></tr>"
           "<tr><td>Cy</td><td>7</td></tr>"
           "</table><p>After the table.</p></main>";
}

class ReportHiddenLinesTest : public ReportReadingStopsTest {
protected:
    ReportHiddenLinesTest() : ReportReadingStopsTest("https://example.com/scores", scoresPage()) {}
};

// Down says the lines a sighted reader sees, each counted among them, and a line's links after it; the lines the
// page hides or leaves empty are no stops.
TEST_F(ReportHiddenLinesTest, DownPassesLinesNobodySeesAndComesToTheLinksInALine) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_NO_FATAL_FAILURE(focusTheParagraphBeforeTheTable());
    const auto focusText = [&] {
        auto* text = dynamic_cast<StyledTextLabel*>(window.get_focus());
        return text ? std::string(text->get_text()) : std::string();
    };
    struct Stop {
        unsigned key;
        std::string name;  // the line's, else the link's text
        std::string place;
    };
    const Stop stops[] = {
        {GDK_KEY_Down, "Table, 4 rows, 2 columns", ""},
        {GDK_KEY_Down, "Name. Score", "Table row 1 of 4"},
        {GDK_KEY_Down, "Name: Ada. Score: 12", "Table row 2 of 4"},
        {GDK_KEY_Down, "Name: Bob (profile, games). Score: 9", "Table row 3 of 4"},
        {GDK_KEY_Down, "Bob ([profile]", ""},
        {GDK_KEY_Down, "Name: Cy. Score: 7", "Table row 4 of 4"},
        {GDK_KEY_Up, "Bob ([profile]", ""},
        {GDK_KEY_Up, "Name: Bob (profile, games). Score: 9", "Table row 3 of 4"},
        {GDK_KEY_Up, "Name: Ada. Score: 12", "Table row 2 of 4"},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        press(stop.key);
        if (stop.place.empty() && stop.key == GDK_KEY_Down && stop.name.starts_with("Table")) {
            EXPECT_EQ(focusName(), stop.name);
        } else if (stop.place.empty()) {
            EXPECT_TRUE(focusText().starts_with(stop.name)) << focusText();
        } else {
            EXPECT_EQ(focusName(), stop.name);
            EXPECT_EQ(focusPlace(), stop.place);
        }
    }
}

// Sentences enough for a paragraph of some 1,000 characters, which the report reads in pieces.
std::string longSentences() {
    std::string text;
    for (int index = 1; index <= 12; ++index)
        text += "The bridge fund raised sum number " + std::to_string(index) +
                " at the spring fair and the winter quiz. ";
    return text.substr(0, text.size() - 1);
}

// A village newsletter laid out in a table: a masthead line, then a menu cell, a story cell of many blocks (more
// than a cell builds at once) with a link in its middle, and a side cell holding a table of two notices and a table
// of opening hours; a footer line with a link and a picture.
std::string newsletterPage() {
    std::string story = "<h2>The bridge reopens</h2><p>" + longSentences() + "</p>";
    for (int index = 1; index <= 4; ++index) story += "<p>Story paragraph " + std::to_string(index) + ".</p>";
    story += "<p>Seats from the <a href=\"/desk\">Booking desk</a> only.</p>";
    for (int index = 5; index <= 7; ++index) story += "<p>Story paragraph " + std::to_string(index) + ".</p>";
    return "<title>Newsletter</title><p>Before the table.</p><table>"
           "<tr><td><h1>Millbrook News</h1><p>Spring issue.</p></td></tr>"
           "<tr><td><ul><li><a href=\"/home\">Home</a></li><li><a href=\"/events\">Events</a></li></ul></td>"
           "<td>" + story + "</td>"
           "<td><table><tr><td><h3>Notices</h3></td><td><p>Choir on Friday.</p></td></tr></table>"
           "<table><tr><th>Day</th><th>Hours</th></tr><tr><td>Monday</td><td>9 to 5</td></tr></table></td></tr>"
           "<tr><td><p>Printed in Millbrook. <a href=\"/editor\">Write to us</a></p>"
           "<img src=\"http://127.0.0.1:9/bridge.png\" alt=\"The new bridge\"></td></tr>"
           "</table><p>After the table.</p>";
}

class LayoutTableReadingStopsTest : public ReportReadingStopsTest {
protected:
    LayoutTableReadingStopsTest() : ReportReadingStopsTest("https://example.com/news", newsletterPage()) {}
};

// A table that lays a page out reads as that page: every block of its cells a stop of its own, cell by cell and line
// by line, a heading as a heading of its level, a paragraph whole (a long one in pieces, cut at sentences' ends), a
// link as a link wherever its cell stands, a table in a cell in its turn (a table of data line by line); Up walks
// them back, each once.
TEST_F(LayoutTableReadingStopsTest, DownAndUpReadEveryBlockOfEveryCellOnceAsThePageHasIt) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_NO_FATAL_FAILURE(focusTheParagraphBeforeTheTable());
    auto& list = report->list();
    struct Stop {
        std::string name;  // its start, for the pieces of the long paragraph
        GtkAccessibleRole role;
        std::string place = {};  // none: the row's
    };
    const auto label = GTK_ACCESSIBLE_ROLE_LABEL;
    const auto link = GTK_ACCESSIBLE_ROLE_LINK;
    const auto heading = GTK_ACCESSIBLE_ROLE_HEADING;
    const auto button = GTK_ACCESSIBLE_ROLE_BUTTON;
    const std::vector<Stop> stops = {
        {"Table, 3 rows, 3 columns", button},
        {"Millbrook News", heading},
        {"Spring issue.", label},
        {"Home", link},
        {"Events", link},
        {"The bridge reopens", heading},
        {"The bridge fund raised sum number 1 ", label},
        {"The bridge fund raised sum number ", label},
        {"The bridge fund raised sum number ", label},
        {"Story paragraph 1.", label},
        {"Story paragraph 2.", label},
        {"Story paragraph 3.", label},
        {"Story paragraph 4.", label},
        {"Seats from the Booking desk only.", link},
        {"Story paragraph 5.", label},
        {"Story paragraph 6.", label},
        {"Story paragraph 7.", label},
        {"Table, 1 row, 2 columns", button},
        {"Notices", heading},
        {"Choir on Friday.", label},
        {"Table, 2 rows, 2 columns", button},
        {"Day. Hours", GTK_ACCESSIBLE_ROLE_ROW, "Table row 1 of 2"},
        {"Day: Monday. Hours: 9 to 5", GTK_ACCESSIBLE_ROLE_ROW, "Table row 2 of 2"},
        {"Printed in Millbrook. Write to us", link},
        {"Open image: The new bridge", button},
    };
    std::optional<std::size_t> tableRow;
    const auto check = [&](const Stop& stop, std::size_t index) {
        auto* focus = window.get_focus();
        ASSERT_NE(focus, nullptr);
        SCOPED_TRACE(std::to_string(index) + ": " + stop.name);
        EXPECT_TRUE(Accessibility::nameOf(*focus).starts_with(stop.name)) << Accessibility::nameOf(*focus);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focus->gobj())), stop.role);
        const auto row = list.focused().focusedRow();
        ASSERT_TRUE(row);
        EXPECT_EQ(focusPlace(), stop.place.empty() ? reportRowPositionText(*row + 1, list.rowCount()) : stop.place);
        // What the screen reader is given is said whole: no text is cut in its middle.
        EXPECT_EQ(Accessibility::spokenNameOf(*focus).find("\u2026"), std::string::npos)
            << Accessibility::spokenNameOf(*focus);
        if (stop.role == heading) {
            EXPECT_TRUE(Accessibility::descriptionOf(*focus).starts_with("Level "));
        }
    };
    std::vector<std::string> story;
    for (std::size_t index = 0; index < stops.size() && !HasFatalFailure(); ++index) {
        press(GDK_KEY_Down);
        check(stops[index], index);
        if (index == 0) tableRow = list.focused().focusedRow();
        if (stops[index].name.starts_with("The bridge fund"))
            story.push_back(Accessibility::nameOf(*window.get_focus()));
    }
    EXPECT_EQ(list.focused().focusedRow(), tableRow) << "the blocks are the table's row's own";
    // The long paragraph is read whole, every word once.
    std::string joined;
    for (const auto& piece : story) joined += (joined.empty() ? "" : " ") + piece;
    EXPECT_EQ(joined, longSentences());
    press(GDK_KEY_Down);
    EXPECT_EQ(std::string(dynamic_cast<Gtk::Label&>(*window.get_focus()).get_text()), "After the table.");

    for (std::size_t index = stops.size(); index-- > 0 && !HasFatalFailure();) {
        press(GDK_KEY_Up);
        check(stops[index], index);
    }
    press(GDK_KEY_Up);
    EXPECT_EQ(std::string(dynamic_cast<Gtk::Label&>(*window.get_focus()).get_text()), "Before the table.");
}

// A table of data whose cell holds a text long enough to be built as it comes into view, a link at its end.
class ReportLongCellTest : public ReportReadingStopsTest {
protected:
    ReportLongCellTest()
        : ReportReadingStopsTest("https://example.com/minutes",
                                 "<title>Minutes</title><main><h1>Minutes</h1><p>Before the table.</p><table>"
                                 "<tr><th>Meeting</th><th>Notes</th></tr><tr><td>March</td><td>" +
                                     longSentences() + " " + longSentences() + " " + longSentences() +
                                     " <a href=\"/minutes/march\">Full minutes</a></td></tr>"
                                     "<tr><td>April</td><td>Short.</td></tr></table></main>") {}
};

// A line's link is a stop after the line however far down its cell it lies, built as the keys come to it.
TEST_F(ReportLongCellTest, DownComesToALinkAtTheEndOfALongCell) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_NO_FATAL_FAILURE(focusTheParagraphBeforeTheTable());
    press(GDK_KEY_Down);
    press(GDK_KEY_Down);
    EXPECT_EQ(focusPlace(), "Table row 1 of 3");
    press(GDK_KEY_Down);
    EXPECT_EQ(focusPlace(), "Table row 2 of 3");
    press(GDK_KEY_Down);
    auto* link = dynamic_cast<StyledTextLabel*>(window.get_focus());
    ASSERT_NE(link, nullptr) << focusName();
    EXPECT_NE(std::string(link->get_text()).find("Full minutes"), std::string::npos) << link->get_text();
    press(GDK_KEY_Down);
    EXPECT_EQ(focusName(), "Meeting: April. Notes: Short.");
}

}  // namespace ReportReadingStopsTests
}  // namespace quiverleaf
