/*
 * Builds the panes of the report from one prepared page and checks their text, colours, keyboard
 * stops and button effects. The fixture visits the page before each test; a test then makes a pane
 * from the model or from an edited copy of its snapshot and, where drawing matters, puts it in a
 * window and waits for a frame before looking. Widgets are found by type or by visible text. What
 * a click causes is read back from recorders: a vector of opened addresses, a fake clipboard, the
 * harness, or a recording set of finding actions.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <gtkmm/image.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Report/Panes/CrawlingSummary.h"
#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"
#include "Quiverleaf/Views/Report/Panes/OverviewHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReviewList.h"
#include "Quiverleaf/Views/Report/Panes/PaneFixtures.h"

namespace quiverleaf {
namespace ReportPanesTests {

using namespace testing;
using quiverbed::PageSnapshot;
using quiverbed::PolicyEvidence;
using Origin = quiverbed::ResponseProvenance::Origin;

// Googletest makes a new fixture object for each test, so pages, opened addresses and clipboard
// text never carry over from one test to the next.
class ReportPanes : public ::testing::Test {
protected:
    void SetUp() override {
        // The page has to be registered under its address before the visit asks for it. The
        // snapshot is there as soon as visit returns, and a failed assertion here keeps the test
        // body from running, so tests can dereference the snapshot unchecked.
        harness.pages[kRichPageURL] = kRichPage;
        harness.visit(kRichPageURL);
        ASSERT_TRUE(harness.model->snapshot());
    }
    ReaderModel& model() { return *harness.model; }
    // Returns a reference into the model, and so the page visited last. A test that changes a
    // field must take a copy first, as those with auto do.
    const PageSnapshot& snapshot() { return *harness.model->snapshot(); }

    ReaderModelHarness harness;
    std::vector<std::string> opened;
    // Captures this fixture, so copies of the function held by a pane still write to the same
    // vector. Panes are locals of the test body and are gone before the fixture is.
    OpenExternally recordOpen = [this](Gtk::Widget&, const std::string& url) { opened.push_back(url); };
};

// An address of 10,000 characters: one line, shortened in the middle, the whole in its tooltip and its copy.
TEST_F(ReportPanes, ALongAddressIsOneLineAndKeepsTheWholeValueForACopy) {
    // 29 bytes before the run of a's and 7 after it make 10,036 in all. The distinct beginning and
    // end let the test see which part was cut.
    const std::string address = "https://example.com/search?q=" + std::string(10000, 'a') + "&page=2";
    harness.pages[address] = kRichPage;
    harness.visit(address);
    OverviewHeader header(snapshot(), std::make_shared<FakeClipboard>(), recordOpen);
    PaneWindow window(header);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    Gtk::Label* shown = nullptr;
    // Matches by the beginning alone, since the middle of the text is expected to be missing. If
    // several labels match, the last one is taken.
    for (auto* label : descendants<Gtk::Label>(header)) {
        if (label->get_text().raw().starts_with("https://example.com/search?q=")) shown = label;
    }
    ASSERT_TRUE(shown);
    // Pango's ellipsis changes only what is drawn, not get_text, so this limit holds for the
    // label's own text, already shortened before Pango sees it. The ending checked next shows that
    // the cut fell in the middle: a cut at the end would lose "&page=2".
    EXPECT_LE(shown->get_text().bytes(), kMaximumOneLineBytes);
    EXPECT_TRUE(shown->get_text().raw().ends_with("aaa&page=2"));
    EXPECT_FALSE(shown->get_wrap());
    EXPECT_EQ(shown->get_ellipsize(), Pango::EllipsizeMode::MIDDLE);
    EXPECT_TRUE(shown->get_selectable());
    EXPECT_LE(shown->get_tooltip_text().bytes(), kMaximumTooltipBytes);
    // In pixels, and meaningful only because the window was drawn first; a label without an
    // allocation has no height to compare.
    EXPECT_LT(shown->get_height(), 40);

    // Selects to the end and emits the signal that GTK's copy key binding emits. The selection
    // covers just the shortened text, so the whole address can reach the clipboard only if the
    // label handles the copy itself.
    shown->select_region(0, -1);
    g_signal_emit_by_name(shown->gobj(), "copy-clipboard");
    // Empty until the read is finished, which tells a pending answer from an empty string. This is
    // the widget's own GDK clipboard, read asynchronously, so the main loop has to run before
    // there is a value; the FakeClipboard given to the header is not involved.
    std::optional<std::string> copied;
    auto clipboard = shown->get_clipboard();
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = std::string(clipboard->read_text_finish(result));
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, address);
}

TEST_F(ReportPanes, OverviewShowsTitleCountsTechnologyAndOpensToolsInTheBrowser) {
    auto clipboard = std::make_shared<FakeClipboard>();
    OverviewHeader header(snapshot(), clipboard, recordOpen);
    PaneWindow window(header);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    header.technology().evidence()->set_expanded(true);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    saveScreenshot(window.window(), "report-pane-overview");

    const auto texts = visibleTexts(header);
    EXPECT_TRUE(containsText(texts, "Copper Kettle · Example Shop"));
    EXPECT_TRUE(containsText(texts, kRichPageURL));
    EXPECT_TRUE(containsText(texts, std::to_string(snapshot().links.size())));
    EXPECT_TRUE(header.technology().get_visible());

    auto* pageSpeed = findButton(header, "PageSpeed Insights");
    ASSERT_NE(pageSpeed, nullptr);
    click(*pageSpeed);
    ASSERT_EQ(opened.size(), 1U);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. The page address that follows is left unchecked.
    EXPECT_EQ(opened[0].rfind("https://pagespeed.web.dev/analysis?url=", 0), 0U);

    auto* copy = findButton(header, "Copy page URL for GTmetrix");
    ASSERT_NE(copy, nullptr);
    click(*copy);
    EXPECT_EQ(clipboard->text, kRichPageURL);
    EXPECT_TRUE(containsText(visibleTexts(header), "Page URL copied"));

    // Another page's address turns the label back; the same address again shows it copied.
    auto other = snapshot();
    // The variable is a copy, so the model's snapshot keeps its address and can be handed back
    // below.
    other.provenance.finalURL = "https://shop.example.com/other";
    header.performanceTools().setSnapshot(other);
    EXPECT_TRUE(containsText(visibleTexts(header), "Copy page URL for GTmetrix"));
    // No second click happens here: the copied state follows from comparing addresses, not from
    // the label having been pressed since the last change.
    header.performanceTools().setSnapshot(snapshot());
    EXPECT_TRUE(containsText(visibleTexts(header), "Page URL copied"));
}

// What the keys stop at besides controls, as a screen reader reads them.
std::vector<std::string> readingStops(Gtk::Widget& root) {
    std::vector<std::string> stops;
    // The names keep the order in which the widgets are found, and callers compare the complete
    // list, so a missing, extra or reordered stop fails.
    for (auto* widget : descendants<Gtk::Widget>(root)) {
        if (Accessibility::isReadingStop(*widget)) stops.push_back(Accessibility::nameOf(*widget));
    }
    return stops;
}

// Beside its buttons, a public page's tool group says what it shares and how GTmetrix starts, where the keys stop.
TEST_F(ReportPanes, ToolLinksForAPublicPageTellWhatTheyShare) {
    const auto group = ExternalToolGroups::performance();
    ExternalToolLinks links(snapshot(), group.tools, group.title, std::make_shared<FakeClipboard>(), recordOpen);
    EXPECT_EQ(readingStops(links),
              (std::vector<std::string>{"Opens in your browser and shares the page URL with the selected service.",
                                        "GTmetrix opens its homepage; paste the copied URL to start a test."}));
}

TEST_F(ReportPanes, ToolLinksForALocalOrPrivatePageShowOnlyTheNote) {
    struct Case {
        const char* name;
        std::string finalURL;
        Origin origin;
    };
    // The first case has a public address and only its origin rules it out; the other two have an
    // ordinary origin and only their address does. Either condition must be enough by itself.
    const std::vector<Case> cases = {
        {"local file", "https://shop.example.com/", Origin::localFixture},
        {"localhost", "http://localhost:8000/", Origin::http},
        {"private address", "http://192.168.0.4/", Origin::http},
    };
    for (const auto& entry : cases) {
        auto local = snapshot();
        local.provenance.origin = entry.origin;
        local.provenance.finalURL = entry.finalURL;
        auto clipboard = std::make_shared<FakeClipboard>();
        const auto group = ExternalToolGroups::performance();
        ExternalToolLinks links(local, group.tools, group.title, clipboard, recordOpen);
        // Compares the complete list of texts, so any tool button left visible beside the note
        // fails too.
        EXPECT_EQ(visibleTexts(links),
                  (std::vector<std::string>{"Performance tools", "External checks are available for public website "
                                                                 "URLs, not local files or private addresses."}))
            << entry.name;
        EXPECT_EQ(findButton(links, "Copy page URL for GTmetrix"), nullptr) << entry.name;
        // With nothing to press, the note is one stop for the keys, read with the group's title.
        EXPECT_EQ(readingStops(links), (std::vector<std::string>{"Performance tools: External checks are available "
                                                                 "for public website URLs, not local files or "
                                                                 "private addresses."}))
            << entry.name;
    }
}

// The colour the theme draws the widget's text and symbolic icons in.
Gdk::RGBA drawnColour(Gtk::Widget& widget) {
    // Filled in through the pointer, with channels from 0 to 1. The style context is deprecated in
    // GTK 4, and the macros silence that warning for this one call.
    GdkRGBA colour;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_color(gtk_widget_get_style_context(widget.gobj()), &colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return Gdk::RGBA(colour.red, colour.green, colour.blue, colour.alpha);
}

// A wide band, so that a theme's exact shade does not matter. For example 0.9, 0.5, 0.1 passes; a
// grey never does, because its equal channels cannot be above 0.7 and below 0.3 at once, and a
// pure red fails on green.
bool isOrange(const Gdk::RGBA& c) {
    return c.get_red() > 0.7 && c.get_green() > 0.25 && c.get_green() < 0.75 && c.get_blue() < 0.3;
}
// Green must lead red by more than 0.2, which rules out greys and yellows: 0.2, 0.6, 0.3 passes,
// 0.9, 0.9, 0.1 does not.
bool isGreen(const Gdk::RGBA& c) { return c.get_green() > 0.4 && c.get_green() > c.get_red() + 0.2 && c.get_green() > c.get_blue(); }

TEST_F(ReportPanes, ReviewListFiltersKeepsCardStateAndCopiesPrompts) {
    ReviewList list(model());
    PaneWindow window(list, 720, 1150);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    const auto& issues = model().reviewIssues();
    // With three or more issues the card at index 1 is neither the first nor the last, which the
    // prompt check below relies on.
    ASSERT_GE(issues.size(), 3U);
    ASSERT_EQ(issues.front().priority, quiverbed::ReviewIssue::Priority::high);
    ASSERT_EQ(issues.back().priority, quiverbed::ReviewIssue::Priority::review);
    ASSERT_EQ(list.cards().size(), issues.size());
    list.cards().front()->disclosure().set_expanded(true);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    saveScreenshot(window.window(), "report-pane-what-to-improve");

    // Filtering to the last issue keeps its card; the first one's card goes, and comes back collapsed.
    auto* lastCard = list.cards().back();
    lastCard->disclosure().set_expanded(true);
    // The cards are expected to change within this call, as no main loop runs before they are
    // counted. The title must match one issue only.
    model().setSearch(issues.back().title);
    ASSERT_EQ(list.cards().size(), 1U);
    // Compares pointers: an equal card built anew would lose its expanded state, so the same
    // widget has to survive the filter.
    EXPECT_EQ(list.cards().front(), lastCard);
    EXPECT_TRUE(lastCard->expanded());
    // Removes the last card as well, so lastCard must not be used from here on.
    model().setSearch("no issue says this");
    EXPECT_TRUE(list.cards().empty());
    // The label may exist while hidden, so its text is not enough; is_drawable also asks that it
    // is visible and mapped.
    auto* noMatch = findFirst<Gtk::Label>(list, [](Gtk::Label& label) {
        return label.get_text() == "No findings match this filter." && label.is_drawable();
    });
    ASSERT_TRUE(noMatch);
    EXPECT_TRUE(Accessibility::isReadingStop(*noMatch)) << "Down reads it where the findings would be";
    model().setSearch("");
    ASSERT_EQ(list.cards().size(), issues.size());
    // This card was expanded before the filter took it away, so being collapsed shows it was built
    // again.
    EXPECT_FALSE(list.cards().front()->expanded());
    EXPECT_EQ(list.cards().front()->issue().id, issues.front().id);

    // One card's actions: its evidence in the inspector, a prompt for that issue alone.
    auto* card = list.cards()[1];
    click(card->showEvidenceButton());
    EXPECT_EQ(model().selection(), (ReaderSelection{ReaderSelection::Review{card->issue().id}}));
    click(card->copyPromptButton());
    ASSERT_TRUE(harness.clipboard->text);
    EXPECT_NE(harness.clipboard->text->find(card->issue().title), std::string::npos);
    // The first issue serves as the counterexample: its title would be in a prompt made for the
    // whole list.
    EXPECT_EQ(harness.clipboard->text->find(issues.front().title), std::string::npos);
    EXPECT_TRUE(containsText(visibleTexts(list), "Prompt copied"));

    // Without the reset, the single card's prompt would still be there and satisfy the next
    // assertion even if the list's button did nothing.
    harness.clipboard->text.reset();
    click(list.copyButton());
    ASSERT_TRUE(harness.clipboard->text);
    for (const auto& issue : issues) EXPECT_NE(harness.clipboard->text->find(issue.title), std::string::npos);
}

// Only a high-priority symbol is orange; the others keep the secondary colour of the text beside them.
TEST_F(ReportPanes, ReviewCardSymbolsTakeThePrioritysColour) {
    ReviewList list(model());
    PaneWindow window(list, 720, 1150);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    ASSERT_EQ(list.cards().size(), model().reviewIssues().size());
    for (auto* card : list.cards()) {
        // Relies on the priority symbol being the first image in the card, and below on the title
        // being the first label.
        auto* symbol = findFirst<Gtk::Image>(*card);
        ASSERT_TRUE(symbol);
        const bool high = card->issue().priority == quiverbed::ReviewIssue::Priority::high;
        // Compares two booleans, so it fails both for a high priority that is not orange and for a
        // lower one that is.
        EXPECT_EQ(isOrange(drawnColour(*symbol)), high) << card->issue().title;
        EXPECT_FALSE(isOrange(drawnColour(*findFirst<Gtk::Label>(*card)))) << "the title keeps the text colour";
    }
    saveScreenshot(*list.cards().front(), "review-card-high-priority");
}

// What a review card asks of the window, through its door alone.
class RecordingFindingActions final : public FindingActions {
public:
    void inspectMarkup(ReaderSelection selection) override { inspected.push_back(std::move(selection)); }
    void copyFixPrompt(const std::optional<std::vector<quiverbed::ReviewIssue>>& issues) override {
        prompts.push_back(issues);
    }

    std::vector<ReaderSelection> inspected;
    // One entry for each call. An entry without a value asks for a prompt about the whole report,
    // while a vector names the findings it is limited to; the copy stays readable after the
    // caller's argument is gone.
    std::vector<std::optional<std::vector<quiverbed::ReviewIssue>>> prompts;
};

// Each card's actions name its own finding: the evidence it shows, and a prompt for it alone, not for the report.
TEST_F(ReportPanes, ReviewCardActionsNameTheirOwnFinding) {
    ASSERT_GE(model().reviewIssues().size(), 2u);
    for (const auto& issue : model().reviewIssues()) {
        // New for each issue, so the counts below belong to one card, and declared before the card
        // so that it outlives it.
        RecordingFindingActions actions;
        ReviewCard card(issue, actions);
        click(card.showEvidenceButton());
        click(card.copyPromptButton());
        // The expected selection is derived from the same issue by the content model, so this
        // checks that the button passes it on, not which evidence is chosen.
        EXPECT_THAT(actions.inspected, ::testing::ElementsAre(ReviewCardContent::make(issue).evidence)) << issue.id;
        ASSERT_EQ(actions.prompts.size(), 1u) << issue.id;
        // Each assertion guards the next step: the entry must exist, hold a value and contain an
        // issue before its id is read.
        ASSERT_TRUE(actions.prompts.front()) << issue.id << ": a prompt for every finding";
        ASSERT_EQ(actions.prompts.front()->size(), 1u) << issue.id;
        EXPECT_EQ(actions.prompts.front()->front().id, issue.id);
    }
}

TEST_F(ReportPanes, ReviewListWithoutIssuesOffersTheReviewPrompt) {
    // Has a language, title, description, main element and heading, to give the checks little to
    // flag.
    harness.pages["https://calm.example.com/"] =
        "<!doctype html><html lang=en><head><title>Calm</title><meta name=description content=\"A calm page.\">"
        "</head><body><main><h1>Calm</h1><p>Nothing to say.</p></main></body></html>";
    harness.visit("https://calm.example.com/");
    ReviewList list(model());
    PaneWindow window(list);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    // Whether the page is free of issues is up to the checks, not to this pane, so a finding skips
    // the test instead of failing it.
    if (!model().reviewIssues().empty()) GTEST_SKIP() << "the calm page has review issues";
    saveScreenshot(window.window(), "report-pane-what-to-improve-empty");
    auto* noIssues = findFirst<Gtk::Label>(list, [](Gtk::Label& label) {
        return label.get_text() == "No issues flagged by these checks";
    });
    ASSERT_TRUE(noIssues);
    EXPECT_TRUE(isGreen(drawnColour(*noIssues)));
    // The icon is looked up from the label's parent, since the two are siblings and the list may
    // hold other images.
    EXPECT_TRUE(isGreen(drawnColour(*findFirst<Gtk::Image>(*noIssues->get_parent()))));
    EXPECT_FALSE(isGreen(drawnColour(*findFirst<Gtk::Label>(list)))) << "the pane's title keeps the text colour";
    const auto texts = visibleTexts(list);
    EXPECT_TRUE(containsText(texts, "No issues flagged by these checks"));
    EXPECT_TRUE(containsText(texts, "Copy review prompt"));
    // An empty report and a filter without matches are separate states with separate messages, and
    // only the first applies here.
    EXPECT_FALSE(containsText(texts, "No findings match this filter."));
    EXPECT_FALSE(containsText(texts, "Needs attention"));
    click(list.copyButton());
    EXPECT_TRUE(harness.clipboard->text);
}

TEST_F(ReportPanes, DestinationGroupsShowBadgesOccurrencesAndActions) {
    // Groups by resolved destination, in order of their first links.
    std::vector<std::vector<const quiverbed::LinkOccurrence*>> groups;
    for (const auto& link : snapshot().links) {
        // A link without a resolved address falls back to its own id, so it does not join the
        // other unresolved ones.
        const auto key = link.destination && link.destination->url ? *link.destination->url : link.id;
        // A linear search over a vector keeps the order of first appearance, which a sorted map
        // would lose: links to A, B, A give the groups A, A and B. The groups point into the
        // snapshot's links, so no other page may be visited while they are in use.
        auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
            const auto* first = group.front();
            return (first->destination && first->destination->url ? *first->destination->url : first->id) == key;
        });
        if (found == groups.end()) groups.push_back({&link});
        else found->push_back(&link);
    }
    Gtk::Box column(Gtk::Orientation::VERTICAL, 12);
    std::vector<DestinationGroupCard*> cards;
    for (const auto& group : groups) {
        // Managed, so the box owns the card once it is appended; the vector's plain pointers are
        // good only as long as the box lives.
        auto* card = Gtk::make_managed<DestinationGroupCard>(model(), group);
        card->add_css_class("quiverleaf-pane-card");
        column.append(*card);
        cards.push_back(card);
    }
    PaneWindow window(column, 720, 1000);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    // Takes the first card that has an occurrences expander; the count of 3 and the inspected
    // address below depend on which group that is.
    auto about = std::find_if(cards.begin(), cards.end(), [](auto* card) { return card->occurrences() != nullptr; });
    ASSERT_NE(about, cards.end());
    (*about)->occurrences()->set_expanded(true);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    saveScreenshot(window.window(), "report-pane-links");

    EXPECT_EQ((*about)->content().occurrenceCount, 3);
    EXPECT_TRUE(containsText(visibleTexts(**about), "3 occurrences · view labels and markup"));
    for (auto* card : cards) {
        const bool page = card->content().inspectableDestination.has_value();
        // Checked both ways: a card offers the button exactly when its destination can be
        // inspected.
        EXPECT_EQ(card->inspectDestinationButton() != nullptr, page) << card->content().markdownLabel;
    }

    auto* aboutInspect = findButton(**about, "Inspect destination");
    ASSERT_NE(aboutInspect, nullptr);
    click(*aboutInspect);
    // The request has to be worked through before the harness lists the address as inspected.
    harness.settle();
    EXPECT_EQ(harness.inspected.back(), "https://shop.example.com/about");
}

TEST_F(ReportPanes, CrawlingSummaryHasOneCardPerRobotsRecord) {
    auto withRobots = snapshot();
    const std::vector<std::pair<std::string, PolicyEvidence::Conclusion>> crawlers = {
        {"Googlebot", PolicyEvidence::Conclusion::allowed},
        {"OAI-SearchBot", PolicyEvidence::Conclusion::unknown},
        {"GPTBot", PolicyEvidence::Conclusion::disallowed},
    };
    // Taken before the records are appended, so it is the index the first of them gets: with 4
    // policies already there, the new ones sit at 4, 5 and 6. Cards must keep this index into the
    // full list, not their own position among the cards.
    const auto firstRobots = static_cast<std::int64_t>(withRobots.policy.size());
    for (const auto& [token, conclusion] : crawlers) {
        PolicyEvidence record;
        record.dimension = PolicyEvidence::Dimension::robotsCrawlPermission;
        record.profile = token;
        record.conclusion = conclusion;
        record.explanation = "robots.txt at https://shop.example.com/robots.txt was read for " + token + ".";
        withRobots.policy.push_back(record);
    }
    auto clipboard = std::make_shared<FakeClipboard>();
    CrawlingSummary summary(model(), withRobots, clipboard, recordOpen);
    PaneWindow window(summary);
    ASSERT_TRUE(waitUntilDrawn(window.window()));
    saveScreenshot(window.window(), "report-pane-crawling");

    // The page's own policy records are still in the snapshot, so a count of 3 also shows that
    // they get no card here.
    ASSERT_EQ(summary.content().cards.size(), 3U);
    EXPECT_EQ(summary.content().cards.front().policyIndex, firstRobots);
    EXPECT_FALSE(summary.developerDetails().get_expanded());
    const auto texts = visibleTexts(summary);
    EXPECT_TRUE(containsText(texts, "Googlebot · web search"));
    EXPECT_TRUE(containsText(texts, "Disallowed"));
    EXPECT_TRUE(containsText(texts, "Opens in your browser and shares the domain with the selected service."));

    auto* agent = findButton(summary, "IsItAgentReady Content Profile");
    ASSERT_NE(agent, nullptr);
    click(*agent);
    ASSERT_EQ(opened.size(), 1U);
    // Only the host of the page's address is in the link, without scheme or path, in keeping with
    // the note that the domain is shared.
    EXPECT_EQ(opened[0], "https://isitagentready.com/shop.example.com?profile=content");
}

}  // namespace ReportPanesTests
}  // namespace quiverleaf
