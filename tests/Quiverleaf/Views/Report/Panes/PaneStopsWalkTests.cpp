// The panes walked with Down alone, with real key presses, as a screen reader user reads them: every card of the
// Schema pane's lazily built column in turn, however few were built when the walk began; a finding's actions and a
// link's occurrences, each a stop of its own; what a link's card shows beside it said with the link.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf::testing {
namespace PaneStopsWalkTests {

constexpr int kBlocks = 5;
constexpr int kEntities = 27;
// 6, 6, 5, 5 and 5 concerts.
int concertsIn(int block) { return block < 2 ? 6 : 5; }

std::string concertName(int concert) { return "Concert " + std::to_string(concert); }

// A concert listing: five JSON-LD blocks of 27 events in all, each card taller than the last few would leave room
// for; links to the same page three times, out with nofollow; an image without alternative text for a finding.
std::string listingPage() {
    std::string html = "<!doctype html><title>Concerts</title>";
    int concert = 0;
    for (int block = 0; block < kBlocks; ++block) {
        std::string graph;
        for (int entity = 0; entity < concertsIn(block); ++entity, ++concert) {
            if (entity > 0) graph += ",";
            graph += R"({"@type": "MusicEvent", "name": ")" + concertName(concert) +
                     R"(", "startDate": "2027-01-)" + std::to_string(10 + concert) +
                     R"(", "description": "An evening of music", "eventStatus": "scheduled", "url": "/c)" +
                     std::to_string(concert) + "\"}";
        }
        html += "<script type=\"application/ld+json\">"
                R"({"@context": "https://schema.org", "@graph": [)" + graph + "]}</script>";
    }
    return html + "<main><h1>Concerts</h1><p>Tickets below.</p>"
                  "<p><a href=\"/tickets\">Tickets</a> and <a href=\"/tickets\">more tickets</a> and "
                  "<a href=\"/tickets\">all tickets</a>.</p>"
                  "<p><a href=\"https://other.example/\" rel=\"nofollow\">Elsewhere</a></p>"
                  "<img src=\"/poster.png\"></main>";
}

class PaneStopsWalkTest : public ReportInAWindow {
protected:
    PaneStopsWalkTest() : ReportInAWindow("https://example.com/concerts", listingPage(), 1000, 700) {}

    void SetUp() override {
        std::string why;
        if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
        ASSERT_TRUE(waitUntilDrawn(window));
        focusWindowSurface(window.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    }

    // The first row, from the top, whose text holds the words, brought into view.
    std::optional<std::size_t> rowWithText(const std::string& words) {
        auto& list = report->list();
        for (std::size_t row = 0; row < list.rowCount(); ++row) {
            list.bringRowIntoView(row);
            const auto found = list.realisedRows().find(row);
            if (found != list.realisedRows().end() && found->second->text().find(words) != std::string::npos)
                return row;
        }
        return std::nullopt;
    }
    Gtk::Widget* focus() { return window.get_focus(); }
    std::string focusName() { return focus() ? Accessibility::nameOf(*focus()) : std::string(); }
    // The keys come one after another as a reader presses them, without waiting for the frames that build what
    // comes into view.
    void press(unsigned key) { ASSERT_TRUE(pressKeysAndWait({key})); }
    // Down from the Schema pane's first row to the first block's source, opened with Enter.
    void openFirstDeveloperSource() {
        const auto schemaRow = rowWithText("Structured data, explained");
        ASSERT_TRUE(schemaRow);
        ASSERT_TRUE(report->list().focus().focusRow(*schemaRow));
        for (int step = 0; step < 1000 && !focusName().starts_with("Developer source") && !HasFatalFailure(); ++step)
            press(GDK_KEY_Down);
        ASSERT_TRUE(focusName().starts_with("Developer source")) << focusName();
        press(GDK_KEY_Return);
    }
};

// An open block's source shows the start of its JSON-LD: Down reads it as shown, before the buttons that show and
// copy the whole.
TEST_F(PaneStopsWalkTest, AnOpenBlocksSourceReadsItsShownTextBeforeItsButtons) {
    ASSERT_NO_FATAL_FAILURE(openFirstDeveloperSource());
    press(GDK_KEY_Down);
    EXPECT_TRUE(focusName().starts_with("{")) << focusName();
    press(GDK_KEY_Down);
    EXPECT_EQ(focusName(), "Show whole text");
}

// The whole text shown reads by what it is, line by line with Down, and past its last line Down goes on to the next
// stop, as Up goes back past its first: the text's caret held the reader at either end.
TEST_F(PaneStopsWalkTest, AWholeTextShownReadsLineByLineAndOnPastEitherEnd) {
    ASSERT_NO_FATAL_FAILURE(openFirstDeveloperSource());
    for (int step = 0; step < 3 && focusName() != "Show whole text"; ++step) press(GDK_KEY_Down);
    ASSERT_EQ(focusName(), "Show whole text");
    press(GDK_KEY_Return);
    press(GDK_KEY_Down);
    ASSERT_EQ(focusName(), "Copy whole text");
    press(GDK_KEY_Down);
    ASSERT_TRUE(focus() && GTK_IS_TEXT_VIEW(focus()->gobj())) << focusName() << " " << (focus() ? G_OBJECT_TYPE_NAME(focus()->gobj()) : "");
    auto* whole = focus();
    EXPECT_EQ(focusName(), "Whole text");
    int lines = 0;
    for (; lines < 200 && focus() == whole && !HasFatalFailure(); ++lines) press(GDK_KEY_Down);
    EXPECT_GT(lines, 1) << "the text was not read line by line";
    EXPECT_TRUE(focusName().starts_with("Inspect script markup of Concert 0")) << focusName();
    press(GDK_KEY_Up);
    ASSERT_EQ(focus(), whole);
    for (int step = 0; step < 200 && focus() == whole && !HasFatalFailure(); ++step) press(GDK_KEY_Up);
    EXPECT_EQ(focusName(), "Copy whole text");
}

// Down from the pane's title reads every entity's card, its title and types, its "Markup" button and each property,
// in the order shown, whichever cards were built when the walk began, and then each block's source, each told apart
// by its first entity. Up reads them back.
TEST_F(PaneStopsWalkTest, DownReadsEveryCardOfTheSchemaPaneAndTellsItsBlocksApart) {
    auto& list = report->list();
    const auto schemaRow = rowWithText("Structured data, explained");
    ASSERT_TRUE(schemaRow);
    ASSERT_TRUE(list.focus().focusRow(*schemaRow));
    const auto panes = descendants<SchemaPane>(list);
    ASSERT_EQ(panes.size(), 1u);
    ASSERT_LT(panes.front()->entityCards().builtCards().size(), static_cast<std::size_t>(kEntities))
        << "the walk starts with only some cards built";

    std::vector<std::string> heard{focusName()};
    for (int step = 0; step < 1000 && list.focused().focusedRow() == schemaRow && !HasFatalFailure(); ++step) {
        press(GDK_KEY_Down);
        if (list.focused().focusedRow() == schemaRow) heard.push_back(focusName());
    }
    ASSERT_NE(list.focused().focusedRow(), schemaRow) << "Down left the pane";

    std::vector<std::string> entities, markups, sources;
    for (const auto& name : heard) {
        if (name.starts_with("Concert ")) entities.push_back(name);
        if (name.starts_with("Markup: ")) markups.push_back(name);
        if (name.starts_with("Developer source")) sources.push_back(name);
    }
    std::vector<std::string> expectedEntities, expectedMarkups;
    for (int concert = 0; concert < kEntities; ++concert) {
        expectedEntities.push_back(concertName(concert) + ". MusicEvent");
        expectedMarkups.push_back("Markup: " + concertName(concert));
    }
    EXPECT_EQ(entities, expectedEntities) << ::testing::PrintToString(heard);
    EXPECT_EQ(markups, expectedMarkups);
    EXPECT_EQ(sources, (std::vector<std::string>{"Developer source of Concert 0, MusicEvent",
                                                 "Developer source of Concert 6, MusicEvent",
                                                 "Developer source of Concert 12, MusicEvent",
                                                 "Developer source of Concert 17, MusicEvent",
                                                 "Developer source of Concert 22, MusicEvent"}));
    // Each card's facts are read once, each with its label.
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                            [](const std::string& name) { return name.find(": 2027-01-") != std::string::npos; }),
              kEntities);
    for (std::size_t at = 1; at < heard.size(); ++at) EXPECT_NE(heard[at], heard[at - 1]) << "a stop said twice";

    // Up from the first block's source comes back through the cards, the last first.
    ASSERT_TRUE(list.focus().focusRow(*schemaRow));
    while (focusName() != sources.front() && !HasFatalFailure()) press(GDK_KEY_Down);
    std::vector<std::string> back;
    for (int step = 0; step < 1000 && focusName() != heard.front() && !HasFatalFailure(); ++step) {
        press(GDK_KEY_Up);
        if (focusName().starts_with("Concert ")) back.push_back(focusName());
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, expectedEntities);
}

// A finding's card is read stop by stop: its title, what to change, and both its actions, which Tab reaches too.
TEST_F(PaneStopsWalkTest, DownAndTabReachEveryActionOfAFinding) {
    auto& list = report->list();
    ASSERT_FALSE(harness.model->reviewIssues().empty());
    const auto content = ReviewCardContent::make(harness.model->reviewIssues().front());
    const auto row = rowWithText(content.whyItMatters);
    ASSERT_TRUE(row);
    for (const auto key : {GDK_KEY_Down, GDK_KEY_Tab}) {
        SCOPED_TRACE(key == GDK_KEY_Down ? "Down" : "Tab");
        ASSERT_TRUE(list.focus().focusRow(*row));
        // Back to the title from where the walk before ended.
        for (int step = 0; step < 3 && focusName() != content.title; ++step) press(GDK_KEY_Up);
        std::vector<std::string> heard{focusName()};
        for (int step = 0; step < 3; ++step) {
            press(key);
            heard.push_back(focusName());
        }
        EXPECT_EQ(heard, (std::vector<std::string>{content.title, "What to change & how to verify",
                                                   "Show evidence: " + content.title,
                                                   "Copy fix prompt for this issue"}));
    }
}

// A link says where it goes with what its card shows beside it, and Down comes to its occurrences next.
TEST_F(PaneStopsWalkTest, ALinkSaysItsBadgesAndDownComesToItsOccurrences) {
    auto& list = report->list();
    struct Case {
        std::string label;
        std::vector<std::string> said;  // in its description, in order
        std::string next;              // the stop after it, in its card; empty for the next row's
        std::vector<std::string> occurrences;  // the words each occurrence starts with, open, after the next stop
    };
    const Case cases[] = {
        {"Tickets", {"Internal link"}, "3 occurrences · view labels and markup",
         {"Tickets. ", "more tickets. ", "all tickets. "}},
        {"Elsewhere", {"External link", "nofollow"}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<std::size_t> row;
        // The Links pane's row, not the content's paragraph: its first stop is the link alone.
        for (std::size_t at = list.rowCount(); at-- > 0 && !row;) {
            list.bringRowIntoView(at);
            const auto found = list.realisedRows().find(at);
            if (found == list.realisedRows().end()) continue;
            auto* first = found->second->controls().empty() ? nullptr : found->second->controls().front();
            if (first && Accessibility::nameOf(*first) == c.label) row = at;
        }
        ASSERT_TRUE(row);
        ASSERT_TRUE(list.focus().focusRow(*row));
        ASSERT_EQ(focusName(), c.label);
        const auto description = Accessibility::descriptionOf(*focus());
        std::size_t from = 0;
        for (const auto& part : c.said) {
            const auto at = description.find(part, from);
            EXPECT_NE(at, std::string::npos) << description;
            from = at == std::string::npos ? from : at + part.size();
        }
        press(GDK_KEY_Down);
        if (c.next.empty()) EXPECT_NE(list.focused().focusedRow(), row);
        else EXPECT_EQ(focusName(), c.next);
        if (c.occurrences.empty()) continue;
        // Opened, its occurrences are read one by one, each with where it goes.
        press(GDK_KEY_space);
        for (const auto& words : c.occurrences) {
            press(GDK_KEY_Down);
            EXPECT_TRUE(focusName().starts_with(words)) << focusName();
            EXPECT_NE(focusName().find("example.com/tickets"), std::string::npos) << focusName();
        }
    }
}

}  // namespace PaneStopsWalkTests
}  // namespace quiverleaf::testing
