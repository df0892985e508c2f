#include "Quiverleaf/Views/Report/WebsiteReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <gtk/gtk.h>
#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <string_view>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/Panes/ReviewCardContent.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/LogWatch.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Report/ReportInAWindow.h"
#include "Quiverleaf/Views/Report/Panes/AccessPane.h"
#include "Quiverleaf/Views/Report/Panes/SchemaPane.h"
#include "Quiverleaf/Views/Previews/WebsitePreviews.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"
#include "Quiverleaf/Views/Report/Panes/CrawlingSummary.h"
#include "Quiverleaf/Views/Report/Panes/OverviewHeader.h"
#include "Quiverleaf/Views/Report/Panes/ReviewList.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"
#include "Quiverleaf/Views/Report/ReportRowView.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/MainWindow/ReportWarmUp.h"

namespace quiverleaf {
namespace WebsiteReportTests {

using namespace std::chrono_literals;
using testing::runMainLoopUntil;
using testing::descendants;
using testing::firstTextureDrawn;
using testing::saveScreenshot;
using testing::waitUntilDrawn;
using testing::waitUntilSettled;
using testing::canPressKeys;
using testing::focusWindowSurface;
using testing::pressKeysAndWait;

// A widget held while it is compared: one let go could hand its address to the widget drawn after it, which would
// then pass for it.
using HeldWidget = std::shared_ptr<GtkWidget>;
HeldWidget hold(Gtk::Widget* widget) {
    return widget ? HeldWidget(GTK_WIDGET(g_object_ref(widget->gobj())), g_object_unref) : nullptr;
}

// A page of ten thousand paragraphs, each its own row of the report, and a JSON-LD block.
std::string longPage() {
    std::string html = "<title>Long report</title><script type=application/ld+json>"
                       "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"headline\":\"Long report\"}"
                       "</script><main><h1>Long report</h1>";
    for (int i = 0; i < 10000; ++i) html += "<p>Paragraph number " + std::to_string(i) + " of the long page.</p>";
    return html + "<h2>The end</h2><a href=/next>Next</a></main>";
}

// A page of the given number of paragraphs, a heading and two links.
std::string pageOf(int paragraphs, const std::string& title) {
    std::string html = "<title>" + title + "</title><main><h1>" + title + "</h1>";
    for (int i = 0; i < paragraphs; ++i) html += "<p>Paragraph number " + std::to_string(i) + " of the page.</p>";
    return html + "<h2>The end</h2><a href=/next>Next</a> <a href=/back>Back</a></main>";
}

std::string paneID(ReaderPane pane) { return std::string(rawValue(pane)); }
constexpr const char* kPreviewsRowID = "sharing-previews";

std::size_t indexOf(const std::vector<std::string>& ids, const std::string& id) {
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

class WebsiteReportTest : public testing::ReportInAWindow {
protected:
    WebsiteReportTest() : ReportInAWindow("https://example.com/long", longPage(), 1200, 800) {}

    // The row widget shown for the id, if it is realised.
    ReportRowView* shownRow(const std::string& id) {
        const auto ids = report->rowIDs();
        const auto index = indexOf(ids, id);
        if (index >= ids.size()) return nullptr;
        return dynamic_cast<ReportRowView*>(report->list().rowWidget(index));
    }
    // Brings the row to the top and returns its widget.
    ReportRowView* bringIn(const std::string& id, ReaderPane pane) {
        EXPECT_TRUE(navigate(id, pane)) << id;
        report->list().layoutIfNeeded();
        return shownRow(id);
    }
    // Until the list has built the rows around the view, which it does a frame at a time, and drawn them.
    void settle() { EXPECT_TRUE(waitUntilSettled(window)); }
};

TEST_F(WebsiteReportTest, FarRowsLandAtTheTopAndTheScrollSpyFollows) {
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto ids = report->rowIDs();
    ASSERT_GT(ids.size(), 10000u);
    auto& list = report->list();

    // A content row near the end, then a section row above it, then one far below: each lands exactly on top.
    const std::size_t farContent = indexOf(ids, "Content") + 9000;
    ASSERT_LT(farContent, ids.size());
    for (const auto& [target, pane] : std::vector<std::pair<std::string, ReaderPane>>{
             {ids[farContent], ReaderPane::content},
             {"Outline", ReaderPane::outline},
             {"Links", ReaderPane::links}}) {
        ASSERT_TRUE(navigate(target, pane)) << target;
        EXPECT_FALSE(harness.model->error().has_value()) << *harness.model->error();
        const auto row = list.rectOfRow(indexOf(ids, target));
        EXPECT_NEAR(row.y, list.visibleRect().y, 1.0) << target;
        EXPECT_EQ(harness.model->viewportSelection().pane(), pane) << target;
    }
    settle();
    saveScreenshot(window, "website-report-links");

    // Scrolling by hand back into the content moves the pane in view with it.
    list.scrollToY(list.rectOfRow(farContent).y);
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return harness.model->viewportSelection().pane() == ReaderPane::content; }));
}

// At the end of a report whose last panes are short, the reading line lies on an earlier pane's rows and the end
// names the last pane; the pane the reader goes to stays the pane in view, also while the rows around it are
// built, until the reader scrolls.
TEST_F(WebsiteReportTest, ThePaneGoneToNearTheEndStaysInViewUntilTheReaderScrolls) {
    harness.pages["https://example.com/short"] = pageOf(60, "Short page");
    harness.visit("https://example.com/short");
    ASSERT_TRUE(waitUntilDrawn(window));
    settle();
    auto& list = report->list();
    const auto ids = report->rowIDs();
    for (const auto pane : {ReaderPane::access, ReaderPane::improvements}) {
        SCOPED_TRACE(paneID(pane));
        harness.model->selectPane(pane);
        ASSERT_TRUE(runMainLoopUntil([&] { return !harness.model->reportNavigation().has_value(); }));
        settle();
        EXPECT_GT(list.rectOfRow(indexOf(ids, paneID(pane))).y, list.visibleRect().y + 2) << "not at the top";
        EXPECT_EQ(harness.model->viewportSelection().pane(), pane);
    }
    list.scrollToY(list.visibleRect().y - 400);
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return harness.model->viewportSelection().pane() != ReaderPane::improvements; }));
    list.scrollToY(list.contentHeight());
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return harness.model->viewportSelection().pane() == ReaderPane::improvements; }))
        << "scrolled back to the end: the last pane";
}

TEST_F(WebsiteReportTest, AMissingTargetFailsWithTheReportsOwnText) {
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate("no-such-row", ReaderPane::content));
    EXPECT_EQ(harness.model->error(), std::string(ReaderReportNavigator::kUnavailableMessage));
}

// The outline's headings and the source's blocks lead into tables too: a heading in a cell of a few items, one at
// the top of a cell long enough to be built as it comes into view, and a paragraph far down that cell, not built
// until the jump brings it into view.
TEST_F(WebsiteReportTest, AHeadingOrAParagraphInATableCellIsReached) {
    std::string html = "<title>Tables</title><main><table><tr><td><h3>In a short cell</h3><p>A few words.</p></td>"
                       "<td><p>Beside it.</p></td></tr></table><table><tr><td><h2>At the top of a long cell</h2>";
    for (int i = 0; i < 200; ++i) html += "<p>Paragraph " + std::to_string(i) + " of a story told in one cell.</p>";
    html += "</td></tr></table><h2>After the tables</h2><p>The end.</p></main>";
    harness.pages["https://example.com/tables"] = html;
    harness.visit("https://example.com/tables");
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto& snapshot = *harness.model->snapshot();
    std::vector<std::pair<std::string, std::string>> targets;  // block id, its text
    for (const auto& heading : snapshot.headings) targets.emplace_back(heading.blockID, heading.text);
    ASSERT_EQ(targets.size(), 3u);
    for (const auto& block : snapshot.blocks) {
        if (!block.runs.empty() && block.runs.front().text == "Paragraph 160 of a story told in one cell.")
            targets.emplace_back(block.id, block.runs.front().text);
    }
    ASSERT_EQ(targets.size(), 4u);
    for (const auto& [id, text] : targets) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(navigate(paneID(ReaderPane::outline), ReaderPane::outline));
        harness.model->revealBlock(id);
        ASSERT_TRUE(runMainLoopUntil([&] { return !harness.model->reportNavigation().has_value(); }));
        EXPECT_EQ(harness.model->error(), std::nullopt);
    }
}

TEST_F(WebsiteReportTest, ANewFindTextRebuildsTheRowsButKeepsTheSections) {
    ASSERT_TRUE(waitUntilDrawn(window));
    harness.model->setSearch("number 42 ");
    const auto ids = report->rowIDs();
    for (auto pane : kAllReaderPanes) EXPECT_LT(indexOf(ids, std::string(rawValue(pane))), ids.size());
    // The eight section rows, the previews, What to improve's end, and the one paragraph that holds the text.
    EXPECT_EQ(ids.size(), 11u);
}


// Each key typed in the find field changes the find text; a key after which the text keeps every row it kept
// leaves the rows shown as they are, rather than making ten thousand rows again.
TEST_F(WebsiteReportTest, AKeyThatKeepsEveryRowLeavesTheRowsShown) {
    ASSERT_TRUE(waitUntilDrawn(window));
    const std::string typed = "paragraph number 1";
    std::vector<std::string> findTexts;
    for (std::size_t length = 1; length <= typed.size(); ++length) findTexts.push_back(typed.substr(0, length));
    findTexts.push_back("PARAGRAPH NUMBER 1");
    findTexts.push_back("");
    std::size_t kept = 0;
    for (const auto& findText : findTexts) {
        SCOPED_TRACE(findText);
        const auto before = report->rowIDs();
        const auto builds = report->rowBuildCount();
        harness.model->setSearch(findText);
        const auto after = report->rowIDs();
        EXPECT_EQ(report->rowBuildCount() == builds, before == after);
        kept += before == after ? 1 : 0;
    }
    // "paragraph" on to "paragraph number " keep every paragraph; the find text's case changes nothing.
    EXPECT_GE(kept, 9u);
}

TEST_F(WebsiteReportTest, TheAccessEvidenceIsBuiltWhenTheDeveloperDetailsFirstOpen) {
    ASSERT_TRUE(waitUntilDrawn(window));
    auto* row = bringIn(paneID(ReaderPane::access), ReaderPane::access);
    ASSERT_TRUE(row);
    const auto summaries = descendants<CrawlingSummary>(*row);
    ASSERT_EQ(summaries.size(), 1u);
    auto& details = summaries.front()->developerDetails();
    ASSERT_FALSE(details.get_expanded());
    EXPECT_EQ(dynamic_cast<AccessPane*>(details.get_child()), nullptr) << "closed, the details hold no evidence";

    details.set_expanded(true);
    auto* access = dynamic_cast<AccessPane*>(details.get_child());
    ASSERT_TRUE(access);
    EXPECT_FALSE(access->inspectButtons().empty());
    details.set_expanded(false);
    details.set_expanded(true);
    EXPECT_EQ(details.get_child(), access) << "opened again, the same evidence";
}

TEST_F(WebsiteReportTest, TheOverviewCopiesThePageAddressToTheWindowsClipboard) {
    ASSERT_TRUE(waitUntilDrawn(window));
    auto* row = bringIn(paneID(ReaderPane::overview), ReaderPane::overview);
    ASSERT_TRUE(row);
    const auto headers = descendants<OverviewHeader>(*row);
    ASSERT_EQ(headers.size(), 1u);
    // The copy button follows the service buttons.
    const auto buttons = descendants<Gtk::Button>(headers.front()->performanceTools());
    ASSERT_FALSE(buttons.empty());
    g_signal_emit_by_name(buttons.back()->gobj(), "clicked");
    EXPECT_EQ(harness.clipboard->text, "https://example.com/long");
}

TEST_F(WebsiteReportTest, WhatTheReaderOpenedStaysOpenAcrossFiltersAndScrolling) {
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_FALSE(harness.model->reviewIssues().empty()) << "the page needs a finding to open";
    const auto& issue = harness.model->reviewIssues().front();

    // The first widget of the type in the row, once the row is brought to the top; a pane's own row by default.
    const auto inRow = [&]<typename View>(ReaderPane pane, std::type_identity<View>,
                                          std::optional<std::string> rowID = std::nullopt) -> View* {
        auto* row = bringIn(rowID.value_or(paneID(pane)), pane);
        const auto found = row ? descendants<View>(*row) : std::vector<View*>{};
        return found.empty() ? nullptr : found.front();
    };
    // The pane's last group, which every find text keeps: the Access pane's diagnostics, the page's JSON-LD block.
    const auto lastExpanderOf = [&]<typename Pane>(ReaderPane pane, std::type_identity<Pane> type) {
        auto* view = inRow(pane, type);
        const auto expanders = view ? descendants<Gtk::Expander>(*view) : std::vector<Gtk::Expander*>{};
        return expanders.empty() ? nullptr : expanders.back();
    };
    // Each thing a reader opens in the report: found anew each time, as its row may have been built again.
    struct Openable {
        const char* name;
        std::function<std::optional<bool>()> isOpen;  // none when it is not shown
        std::function<void()> open;
    };
    const auto expanderOpenable = [](const char* name, std::function<Gtk::Expander*()> find) {
        return Openable{name,
                        [find]() -> std::optional<bool> {
                            auto* expander = find();
                            return expander ? std::optional(expander->get_expanded()) : std::nullopt;
                        },
                        [find] { find()->set_expanded(true); }};
    };
    // A finding is a row of its own.
    const auto card = [&]() -> ReviewCard* {
        return inRow(ReaderPane::improvements, std::type_identity<ReviewCard>{}, "finding-" + issue.id);
    };
    const auto previews = [&] {
        return inRow(ReaderPane::overview, std::type_identity<WebsitePreviews>{}, kPreviewsRowID);
    };
    const Openable openables[] = {
        expanderOpenable("a review card", [&] { return card() ? &card()->disclosure() : nullptr; }),
        expanderOpenable("developer details",
                         [&]() -> Gtk::Expander* {
                             auto* summary = inRow(ReaderPane::access, std::type_identity<CrawlingSummary>{});
                             return summary ? &summary->developerDetails() : nullptr;
                         }),
        expanderOpenable("a group inside developer details",
                         [&] { return lastExpanderOf(ReaderPane::access, std::type_identity<AccessPane>{}); }),
        expanderOpenable("a JSON-LD block",
                         [&] { return lastExpanderOf(ReaderPane::schema, std::type_identity<SchemaPane>{}); }),
        {"the previews' full search text",
         [&]() -> std::optional<bool> {
             auto* shown = previews();
             return shown ? std::optional(shown->showFullSearchText()) : std::nullopt;
         },
         [&] { previews()->setShowFullSearchText(true); }},
    };
    for (const auto& openable : openables) {
        ASSERT_EQ(openable.isOpen(), false) << openable.name;
        openable.open();
    }

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // A find text that still shows the finding, as a reader narrowing the report would type it.
    const auto findText = issue.title.substr(0, 4);
    const auto scrollAway = [&](double y, const std::string& goneRowID) {
        report->list().scrollToY(y);
        settle();
        ASSERT_EQ(shownRow(goneRowID), nullptr) << goneRowID << " left the screen";
    };
    const Step steps[] = {
        {"a find text", [&] { harness.model->setSearch(findText); }},
        {"main content only off", [&] { harness.model->setMainOnly(false); }},
        {"main content only on", [&] { harness.model->setMainOnly(true); }},
        {"scrolled away to the top", [&] { scrollAway(0, paneID(ReaderPane::schema)); }},
        {"the find text cleared", [&] { harness.model->setSearch(""); }},
        {"scrolled away to the middle",
         [&] { scrollAway(report->list().rectOfRow(report->rowIDs().size() / 2).y, kPreviewsRowID); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        settle();
        for (const auto& openable : openables) EXPECT_EQ(openable.isOpen(), true) << openable.name;
    }
}

TEST_F(WebsiteReportTest, ANewFindTextRedrawsOnlyRowsWhoseContentChanged) {
    harness.pages["https://example.com/short"] = pageOf(4, "Short page");
    harness.visit("https://example.com/short");
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate(paneID(ReaderPane::content), ReaderPane::content));
    struct Drawn {
        ReportRowView* row;
        HeldWidget content;
        HeldWidget sectionChild;  // the first widget a content section drew, if the row has one
    };
    const auto drawn = [&] {
        std::map<std::string, Drawn> shown;
        const auto ids = report->rowIDs();
        for (std::size_t index = 0; index < ids.size(); ++index) {
            auto* row = dynamic_cast<ReportRowView*>(report->list().rowWidget(index));
            if (!row) continue;
            const auto sections = descendants<ReaderDocumentSection>(*row);
            shown[ids[index]] = {row, hold(&row->content()),
                                 hold(sections.empty() ? nullptr : sections.front()->get_first_child())};
        }
        return shown;
    };
    // The blocks of the paragraphs "Paragraph number 1" and "Paragraph number 3", by the parser's node ids.
    const auto paragraph = [](int number) { return "block-n" + std::to_string(9 + 2 * number); };
    const auto outline = paneID(ReaderPane::outline);
    const auto links = paneID(ReaderPane::links);
    struct Case {
        std::string findText;
        std::set<std::string> redrawn;  // rows that stay but show something else
    };
    const Case cases[] = {
        // No heading or link holds it, and the last paragraph now ends the pane, so it loses its trailing space.
        {"Paragraph", {outline, links, paragraph(3)}},
        {"Paragraph number", {}},
        {"number 1", {paragraph(1)}},
        {"", {outline, links, paragraph(1)}},
        {"", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE("find text \"" + testCase.findText + "\"");
        const auto before = drawn();
        harness.model->setSearch(testCase.findText);
        settle();
        const auto after = drawn();
        std::size_t stayed = 0;
        for (const auto& [id, now] : after) {
            const auto earlier = before.find(id);
            if (earlier == before.end()) continue;
            ++stayed;
            EXPECT_EQ(now.row, earlier->second.row) << id << " keeps its widget";
            const bool redrawn =
                now.content != earlier->second.content || now.sectionChild != earlier->second.sectionChild;
            EXPECT_EQ(redrawn, testCase.redrawn.contains(id)) << id;
        }
        EXPECT_GE(stayed, 3u);
    }
}

// The previews, like the panes, draw the whole page: another page draws them anew though their row stays.
TEST_F(WebsiteReportTest, ANewPageDrawsThePreviewsAnew) {
    harness.pages["https://example.com/first"] = pageOf(3, "First page");
    harness.pages["https://example.com/second"] = pageOf(3, "Second page");
    harness.visit("https://example.com/first");
    ASSERT_TRUE(waitUntilDrawn(window));
    auto* row = bringIn(kPreviewsRowID, ReaderPane::overview);
    ASSERT_TRUE(row);
    auto* previews = &row->content();
    // The previews of the page that went are destroyed after the new ones stand in their place, in a step of
    // their own rather than in the one that builds the new.
    auto replacedFirst = std::make_shared<std::optional<bool>>();
    previews->signal_destroy().connect(
        [replacedFirst, row, previews] { *replacedFirst = row->isBound() && &row->content() != previews; });
    harness.visit("https://example.com/second");
    settle();
    ASSERT_EQ(shownRow(kPreviewsRowID), row) << "the row stays on screen with its widget";
    EXPECT_NE(&row->content(), previews);
    ASSERT_TRUE(runMainLoopUntil([&] { return replacedFirst->has_value(); }));
    EXPECT_TRUE(**replacedFirst);
}

// The rendered capture of a page mostly draws what its HTML did: those rows keep their widgets, drawn once, and
// the heights measured for them; only what the scripts changed is drawn and measured again.
TEST_F(WebsiteReportTest, ACaptureKeepsTheWidgetsAndHeightsOfRowsThatDrawTheSame) {
    const std::string url = "https://example.com/captured";
    harness.pages[url] = pageOf(6, "Captured page");
    harness.visit(url);
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate(paneID(ReaderPane::content), ReaderPane::content));
    settle();
    struct Drawn {
        ReportRowView* row;
        HeldWidget sectionChild;  // the first widget a content section drew
        double height;
    };
    const auto drawn = [&] {
        std::map<std::string, Drawn> shown;
        const auto ids = report->rowIDs();
        for (std::size_t index = 0; index < ids.size(); ++index) {
            auto* row = dynamic_cast<ReportRowView*>(report->list().rowWidget(index));
            if (!row) continue;
            const auto sections = descendants<ReaderDocumentSection>(*row);
            if (sections.empty() || sections.front()->input().headerOnly) continue;
            shown[ids[index]] = {row, hold(sections.front()->get_first_child()),
                                 report->list().rectOfRow(index).height};
        }
        return shown;
    };
    const auto before = drawn();
    ASSERT_GE(before.size(), 5u);

    // The scripts rewrote the fourth paragraph to be much longer.
    auto rendered = pageOf(6, "Captured page");
    const std::string original = "Paragraph number 3 of the page.";
    std::string rewritten = "Paragraph number 3, rewritten by the page's scripts:";
    for (int i = 0; i < 60; ++i) rewritten += " more words";
    rendered.replace(rendered.find(original), original.size(), rewritten + ".");
    harness.deliverCapture(url, rendered);
    harness.settle();
    ASSERT_EQ(harness.model->snapshot()->provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM);
    settle();

    const auto rewrittenID = "block-n" + std::to_string(9 + 2 * 3);
    const auto after = drawn();
    ASSERT_TRUE(after.contains(rewrittenID));
    std::size_t kept = 0;
    for (const auto& [id, now] : after) {
        const auto earlier = before.find(id);
        if (earlier == before.end()) continue;
        EXPECT_EQ(now.row, earlier->second.row) << id << " keeps its widget";
        if (id == rewrittenID) {
            EXPECT_NE(now.sectionChild, earlier->second.sectionChild) << id;
            EXPECT_GT(now.height, earlier->second.height) << id;
            continue;
        }
        ++kept;
        EXPECT_EQ(now.sectionChild, earlier->second.sectionChild) << id << " is not drawn again";
        EXPECT_EQ(now.height, earlier->second.height) << id;
    }
    EXPECT_GE(kept, 4u);
}

// A page of one JSON-LD list of products, as a shop's category page has.
std::string productListOf(int products) {
    std::string items;
    for (int i = 0; i < products; ++i) {
        items += std::string(i ? "," : "") + R"({"@type":"ListItem","position":)" + std::to_string(i + 1) +
                 R"(,"name":"Product )" + std::to_string(i + 1) + "\"}";
    }
    return R"(<title>All products</title><script type="application/ld+json">{"@context":"https://schema.org",)"
           R"("@type":"ItemList","itemListElement":[)" + items + "]}</script><main><p>All products</p></main>";
}

// A capture that holds the same structured data keeps the Schema pane as drawn, its cards and their heights; one
// whose structured data differs draws the pane anew.
TEST_F(WebsiteReportTest, ACaptureWithTheSameStructuredDataKeepsTheSchemaPane) {
    const std::string url = "https://example.com/products";
    harness.pages[url] = productListOf(600);
    harness.visit(url);
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate(paneID(ReaderPane::schema), ReaderPane::schema));
    settle();
    const auto shownPane = [&]() -> SchemaPane* {
        const auto panes = descendants<SchemaPane>(report->list());
        return panes.empty() ? nullptr : panes.front();
    };
    auto* pane = shownPane();
    ASSERT_TRUE(pane);
    pane->set_name("drawn-before-the-capture");
    const auto cards = pane->entityCards().builtCards();
    ASSERT_FALSE(cards.empty());
    const auto rebuilds = pane->rebuildCount();

    const struct {
        const char* name;
        int products;  // in the capture
        bool kept;
    } cases[] = {
        {"the same list", 600, true},
        {"a list the scripts made longer", 601, false},
    };
    for (const auto& [name, products, kept] : cases) {
        harness.deliverCapture(url, productListOf(products));
        harness.settle();
        ASSERT_EQ(harness.model->snapshot()->provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM);
        settle();
        auto* now = shownPane();
        ASSERT_TRUE(now) << name;
        EXPECT_EQ(now->visibleEntities().size(), static_cast<std::size_t>(products + 1)) << name;
        if (!kept) {
            EXPECT_NE(std::string(now->get_name()), "drawn-before-the-capture") << name;
            continue;
        }
        EXPECT_EQ(std::string(now->get_name()), "drawn-before-the-capture") << name;
        EXPECT_EQ(now->rebuildCount(), rebuilds) << name;
        for (const auto& [entity, card] : cards) {
            const auto still = now->entityCards().builtCards().find(entity);
            ASSERT_NE(still, now->entityCards().builtCards().end()) << name << " " << entity;
            EXPECT_EQ(still->second, card) << name << " " << entity;
        }
    }
}

TEST_F(WebsiteReportTest, ANewPageOpensAtTheTopAndACaptureOfTheSamePageKeepsThePlace) {
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate(paneID(ReaderPane::outline), ReaderPane::outline));
    ASSERT_GT(report->list().visibleRect().y, 0);

    harness.pages["https://example.com/second"] = pageOf(3000, "Second page");
    harness.visit("https://example.com/second");
    settle();
    EXPECT_EQ(report->list().visibleRect().y, 0);
    EXPECT_EQ(harness.model->viewportSelection().pane(), ReaderPane::overview);

    // The reader scrolls into the second page; its rendered capture then replaces the report.
    const auto ids = report->rowIDs();
    report->list().scrollToY(report->list().rectOfRow(indexOf(ids, paneID(ReaderPane::content)) + 1500).y);
    settle();
    const double place = report->list().visibleRect().y;
    ASSERT_GT(place, 0);
    harness.deliverCapture("https://example.com/second", pageOf(3000, "Second page"));
    harness.settle();
    ASSERT_EQ(harness.model->snapshot()->provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM);
    settle();
    EXPECT_NEAR(report->list().visibleRect().y, place, 1.0);
    EXPECT_EQ(harness.model->viewportSelection().pane(), ReaderPane::content);
}

// Where the reader stands: the top row, the offset into it and the focused row.
std::optional<std::tuple<std::string, double, std::optional<std::string>>> standing(
    const std::optional<ReportPlace>& place) {
    if (!place) return std::nullopt;
    return std::tuple(place->topRowID, place->offset, place->focusedRowID);
}

// Find text typed on the page being left is cleared with the step, so it never filters the page returned to.
TEST_F(WebsiteReportTest, BackAndForwardReturnToWhereTheReaderLeftEachPage) {
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& list = report->list();
    const auto& viewport = harness.model->viewportSelection();
    struct Case {
        const char* name;
        std::string findTextBeforeEachStep;
    };
    const Case cases[] = {
        {"no find text", ""},
        {"find text typed before each step", "Next"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        harness.visit("https://example.com/long");
        settle();
        // Far down the long page, partway into a paragraph.
        const auto longIDs = report->rowIDs();
        const std::size_t far = indexOf(longIDs, paneID(ReaderPane::content)) + 8000;
        list.scrollToY(list.rectOfRow(far).y + 7);
        // The scroll spy follows on the main loop, which a busy machine may take a while to turn.
        ASSERT_TRUE(runMainLoopUntil([&] { return viewport.pane() == ReaderPane::content; }));
        const auto placeOnLong = list.place();
        ASSERT_TRUE(placeOnLong);
        ASSERT_EQ(std::pair(placeOnLong->topRowID, placeOnLong->offset), std::pair(longIDs[far], 7.0));

        // Another page opens at the top; the reader goes on to its links.
        harness.pages["https://example.com/second"] = pageOf(3000, "Second page");
        harness.visit("https://example.com/second");
        settle();
        EXPECT_EQ(list.visibleRect().y, 0);
        ASSERT_TRUE(navigate(paneID(ReaderPane::links), ReaderPane::links));
        settle();
        const auto placeOnSecond = list.place();
        ASSERT_TRUE(placeOnSecond.has_value());
        ASSERT_EQ(viewport.pane(), ReaderPane::links);

        if (!testCase.findTextBeforeEachStep.empty()) harness.model->setSearch(testCase.findTextBeforeEachStep);
        settle();
        harness.model->navigateHistory(-1);
        harness.settle();
        settle();
        ASSERT_EQ(harness.shownTitle(), "Long report");
        EXPECT_EQ(harness.model->search(), "");
        EXPECT_EQ(standing(list.place()), standing(placeOnLong));
        EXPECT_NEAR(list.visibleRect().y, list.rectOfRow(far).y + 7, 1.0);
        EXPECT_TRUE(runMainLoopUntil([&] { return viewport.pane() == ReaderPane::content; }));
        saveScreenshot(window, "website-report-after-back");

        if (!testCase.findTextBeforeEachStep.empty()) harness.model->setSearch(testCase.findTextBeforeEachStep);
        settle();
        harness.model->navigateHistory(+1);
        harness.settle();
        settle();
        ASSERT_EQ(harness.shownTitle(), "Second page");
        EXPECT_EQ(standing(list.place()), standing(placeOnSecond));
        EXPECT_EQ(viewport.pane(), ReaderPane::links);
    }
}

TEST_F(WebsiteReportTest, AReviewWithoutIssuesLaysOutWithoutComplaintsAtAnyWidth) {
    harness.pages["https://calm.example.com/"] =
        "<!doctype html><html lang=en><head><title>Calm</title><meta name=description content=\"A calm page.\">"
        "</head><body><main><h1>Calm</h1><p>Nothing to say.</p></main></body></html>";
    harness.visit("https://calm.example.com/");
    if (!harness.model->reviewIssues().empty()) GTEST_SKIP() << "the calm page has review issues";
    testing::LogWatch complaints("Expect overlapping widgets");
    for (int width = 360; width <= 1400; width += 20) {
        SCOPED_TRACE(width);
        window.set_default_size(width, 800);
        ASSERT_TRUE(waitUntilDrawn(window));
        ASSERT_TRUE(navigate(paneID(ReaderPane::improvements), ReaderPane::improvements));
        settle();
        EXPECT_LE(report->get_width(), width);
        EXPECT_TRUE(complaints.written().empty()) << complaints.written().front();
    }
}

// The warm-up loads each symbol at each of the listed sizes, as the rows will look them up; one drawn otherwise is
// loaded from its file in the frame that first shows it.
TEST_F(WebsiteReportTest, EverySymbolTheRowsDrawIsOneTheWarmUpLoads) {
    ASSERT_TRUE(waitUntilDrawn(window));
    std::map<std::pair<std::string, int>, std::set<GdkTexture*>> loaded;
    for (const int size : ViewStyle::kSymbolSizes) {
        for (const auto& icon : ViewStyle::loadSymbolIcons(window, size)) {
            const auto name = icon->get_file()->get_basename();
            loaded[{name.substr(0, name.find('.')), size}].insert(
                firstTextureDrawn(GDK_PAINTABLE(icon->gobj()), size, size));
        }
    }
    harness.pages["https://warm-up.invalid/article"] = ReportWarmUp::samplePage();
    harness.visit("https://warm-up.invalid/article");
    ASSERT_TRUE(waitUntilDrawn(window));
    std::set<std::pair<std::string, int>> seen;
    auto& list = report->list();
    for (bool end = false; !end;) {
        end = list.visibleRect().maxY() >= list.contentHeight() - 1;
        settle();
        for (auto* image : descendants<Gtk::Image>(list)) {
            if (image->get_storage_type() != Gtk::Image::Type::ICON_NAME || !image->get_mapped()) continue;
            // A switch's marks are the toolkit's, sized by its style, and drawn only in high contrast.
            if (gtk_widget_get_ancestor(GTK_WIDGET(image->gobj()), GTK_TYPE_SWITCH)) continue;
            const std::pair<std::string, int> symbol{image->get_icon_name(), image->get_pixel_size()};
            if (!seen.insert(symbol).second) continue;
            EXPECT_TRUE(loaded[symbol].contains(firstTextureDrawn(*image))) << symbol.first << " at " << symbol.second;
        }
        list.scrollToY(list.visibleRect().y + list.visibleRect().height);
        list.layoutIfNeeded();
    }
    EXPECT_GE(seen.size(), 8u) << "the sample's report draws symbols of many kinds";
}

TEST_F(WebsiteReportTest, AfterAScrollThroughFewRowWidgetsLiveAndOnlyThoseOnScreenFollowTheModel) {
    harness.pages["https://example.com/paragraphs"] = pageOf(2000, "Two thousand paragraphs");
    harness.visit("https://example.com/paragraphs");
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& list = report->list();
    while (list.visibleRect().maxY() < list.contentHeight() - 1) {
        list.scrollToY(list.visibleRect().y + list.visibleRect().height);
        list.layoutIfNeeded();
    }
    settle();
    const auto [first, end] = list.rowsInRect(list.visibleRect());
    const std::size_t realised = end - first + 2 * ReportListView::kMarginRows;
    // Six shapes of row, each with its few spares.
    EXPECT_LE(list.rowWidgetCount(), realised + 6 * ReportListView::kMaximumSparePerKind);
    std::size_t bound = 0;
    for (auto* child = list.get_first_child(); child; child = child->get_next_sibling()) {
        auto* row = child->get_first_child() ? dynamic_cast<ReportRowView*>(child->get_first_child()) : nullptr;
        if (row && row->isBound()) ++bound;
    }
    EXPECT_LE(bound, realised) << "spares hold no row";
}

TEST_F(WebsiteReportTest, TabReachesTheLastControlOfALongReport) {
    harness.pages["https://example.com/paragraphs"] = pageOf(2000, "Two thousand paragraphs");
    harness.visit("https://example.com/paragraphs");
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& list = report->list();
    ASSERT_TRUE(list.focus().focusRow(0));
    const auto last = list.rowCount() - 1;
    // The window holds only the report, so past its last control the focus wraps round into the rows on screen.
    std::size_t row = 0;
    std::optional<std::size_t> rowBeforeWrap;
    for (std::size_t step = 0; step < 50'000 && !rowBeforeWrap; ++step) {
        ASSERT_TRUE(gtk_widget_child_focus(GTK_WIDGET(window.gobj()), GTK_DIR_TAB_FORWARD));
        auto* focus = window.get_focus();
        ASSERT_TRUE(focus && focus->is_ancestor(list)) << "step " << step;
        const auto now = list.focused().focusedRow();
        ASSERT_TRUE(now.has_value()) << "step " << step;
        if (*now < row) {
            rowBeforeWrap = row;
            break;
        }
        row = *now;
        graphene_rect_t bounds;
        ASSERT_TRUE(gtk_widget_compute_bounds(focus->gobj(), list.gobj(), &bounds));
        ASSERT_GE(bounds.origin.y + bounds.size.height, 0) << "step " << step;
        ASSERT_LE(bounds.origin.y, list.visibleRect().height) << "step " << step;
    }
    EXPECT_EQ(rowBeforeWrap, last) << "the last row's control was reached";
}

// A real article's shape: long paragraphs full of inline links, each to a page of its own, and a list of them.
std::string articleOfLinks(int links) {
    std::string html = "<title>Article</title><main><h1>Article</h1>";
    int made = 0;
    while (made < links) {
        html += "<p>";
        for (int inParagraph = 0; inParagraph < 12 && made < links; ++inParagraph, ++made) {
            html += "Some running words about <a href=\"/wiki/topic-" + std::to_string(made) + "\">topic " +
                    std::to_string(made) + "</a>, which leads on to more of the article's text, ";
        }
        html += "and so it ends.</p>";
        if (made % 120 == 0) html += "<h2>Section " + std::to_string(made) + "</h2>";
    }
    return html + "</main>";
}

// A page with structured data and faults to find: a JSON-LD article, images without alternative text, no
// description; and a captioned image with a title.
std::string articleWithFindings() {
    return "<title>Watering tomatoes</title><script type=application/ld+json>"
           "{\"@context\":\"https://schema.org\",\"@type\":\"Article\",\"headline\":\"How to water tomatoes\","
           "\"author\":{\"@type\":\"Person\",\"name\":\"Jane Doe\"},\"datePublished\":\"2024-05-01\"}</script>"
           "<main><h1>Watering tomatoes</h1><h1>A second top heading</h1><p>Water at the root.</p>"
           "<img src=a.png><img src=b.png><a href=/soil>Soil</a>"
           "<figure><img src=can.png alt=\"A watering can\" title=\"The green can\">"
           "<figcaption>Our can, half full</figcaption></figure></main>";
}

// Down from a pane's top reads every fact the pane shows, one stop each, in reading order and with its label, the
// What to improve pane a finding a row, before the keys go on past the pane; Up reads them back.
TEST_F(WebsiteReportTest, DownReadsEveryPaneFactByFactAndEachFindingIsARow) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    harness.pages["https://example.com/tomatoes"] = articleWithFindings();
    harness.visit("https://example.com/tomatoes");
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(runMainLoopUntil([&] { return harness.model->schemaPresentation() != nullptr; }));
    ASSERT_GE(harness.model->reviewIssues().size(), 3u) << "the page needs findings to tell apart";
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    auto& list = report->list();
    // What each stop says, by Down from the pane's first row until the keys leave the pane's rows.
    const auto readDown = [&](ReaderPane pane, std::size_t moves) {
        std::vector<std::string> said;
        const auto ids = report->rowIDs();
        const auto first = indexOf(ids, paneID(pane));
        const auto next = std::find(kAllReaderPanes.begin(), kAllReaderPanes.end(), pane) + 1;
        const auto end = next == kAllReaderPanes.end() ? ids.size() : indexOf(ids, paneID(*next));
        EXPECT_TRUE(list.focus().focusRow(first));
        settle();
        for (std::size_t move = 0; move < moves; ++move) {
            auto* focus = window.get_focus();
            const auto row = list.focused().focusedRow();
            if (!focus || !row || *row < first || *row >= end) break;
            said.push_back(Accessibility::nameOf(*focus) + " | " + Accessibility::descriptionOf(*focus));
            if (!pressKeysAndWait({GDK_KEY_Down})) break;
            settle();
            // At the report's end the focus stays.
            if (window.get_focus() == focus) break;
        }
        return said;
    };
    const auto saysSomewhere = [](const std::vector<std::string>& said, const std::string& text) {
        return std::any_of(said.begin(), said.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const auto joined = [](const std::vector<std::string>& said) {
        std::string text;
        for (const auto& line : said) text += line + "\n";
        return text;
    };

    const auto& snapshot = *harness.model->snapshot();
    const auto overview = readDown(ReaderPane::overview, 40);
    // The caption over the page's title is said with the title, the pane's first stop.
    ASSERT_FALSE(overview.empty());
    EXPECT_TRUE(overview.front().find("WEBSITE VIEW") != std::string::npos) << joined(overview);
    EXPECT_TRUE(saysSomewhere(overview, "Headings: " + std::to_string(snapshot.headings.size()) +
                                            ". Links: " + std::to_string(snapshot.links.size()) +
                                            ". Images: " + std::to_string(snapshot.images.size())))
        << joined(overview);
    EXPECT_TRUE(saysSomewhere(overview, "Google-style search result. ")) << joined(overview);
    EXPECT_TRUE(saysSomewhere(overview, "Message link preview. ")) << joined(overview);

    // The content section's top: its title, its checkboxes, then what it shows.
    const auto content = readDown(ReaderPane::content, 4);
    ASSERT_FALSE(content.empty());
    EXPECT_TRUE(content.front().starts_with("Website Content | Level 2")) << joined(content);
    EXPECT_TRUE(saysSomewhere(content, "Showing content inside main")) << joined(content);

    const auto schema = readDown(ReaderPane::schema, 40);
    for (const auto* fact : {"Author: ", "Date Published: 2024-05-01", "Headline: How to water tomatoes"})
        EXPECT_TRUE(saysSomewhere(schema, fact)) << fact << " in\n" << joined(schema);

    const auto access = readDown(ReaderPane::access, 40);
    EXPECT_TRUE(saysSomewhere(access, "Crawling, indexing & confidence")) << joined(access);
    EXPECT_TRUE(saysSomewhere(access, "Not checked in original HTML")) << joined(access);

    // The panes of the page's own lists open on their titles, read as headings as every pane's is, then their counts
    // or what they lack.
    const struct {
        ReaderPane pane;
        std::vector<std::string> top;
    } heads[] = {
        {ReaderPane::outline, {"Heading structure | Level 2. A map of how the document is organised."}},
        {ReaderPane::links, {"Links & destinations | Level 2. Repeated destinations are grouped.", "1 internal link"}},
        {ReaderPane::images, {"Images & alternative text | Level 2. Alt text describes meaningful images"}},
    };
    for (const auto& head : heads) {
        const auto said = readDown(head.pane, head.top.size());
        ASSERT_EQ(said.size(), head.top.size()) << joined(said);
        for (std::size_t stop = 0; stop < said.size(); ++stop)
            EXPECT_TRUE(said[stop].starts_with(head.top[stop])) << joined(said);
    }

    // An image's card says each fact it shows after its label, once, in the order shown.
    const auto images = readDown(ReaderPane::images, 40);
    const auto can = std::find_if(images.begin(), images.end(), [](const std::string& line) {
        return line.starts_with("Open image: A watering can | ");
    });
    ASSERT_NE(can, images.end()) << joined(images);
    const std::vector<std::string> facts = {"Alternative text: A watering can | ", "Title: The green can | ",
                                            "Caption: Our can, half full | ",
                                            "Address: https://example.com/can.png | "};
    ASSERT_GE(static_cast<std::size_t>(images.end() - can), facts.size() + 1) << joined(images);
    for (std::size_t fact = 0; fact < facts.size(); ++fact)
        EXPECT_EQ(*(can + 1 + static_cast<std::ptrdiff_t>(fact)), facts[fact]) << joined(images);
    // An image without alternative text says so after its label too, as its card shows it: not only its button.
    const auto bare = std::find_if(images.begin(), images.end(), [](const std::string& line) {
        return line.starts_with("Open image: Missing alt attribute | ");
    });
    ASSERT_NE(bare, images.end()) << joined(images);
    ASSERT_NE(bare + 1, images.end()) << joined(images);
    EXPECT_EQ(*(bare + 1), "Alternative text: Missing alt attribute | ") << joined(images);

    // The pane's top and its counts, then its findings, each a row read stop by stop, its title first and then
    // each action its card shows; its prompt button and note after them.
    const auto improvements = readDown(ReaderPane::improvements, 40);
    const auto findingAt = [&](const quiverbed::ReviewIssue& issue) {
        return std::find_if(improvements.begin(), improvements.end(), [&](const std::string& line) {
            return line.starts_with(issue.title + " | ");
        });
    };
    std::set<std::string> findingsSaid;
    for (const auto& issue : harness.model->reviewIssues()) {
        const auto at = findingAt(issue);
        if (at - improvements.begin() >= 14) continue;
        findingsSaid.insert(issue.id);
        const std::vector<std::string> actions = {"What to change & how to verify | ",
                                                  "Show evidence: " + issue.title + " | ",
                                                  "Copy fix prompt for this issue | "};
        ASSERT_GE(improvements.end() - at, 4) << joined(improvements);
        for (std::size_t action = 0; action < actions.size(); ++action)
            EXPECT_EQ(*(at + 1 + static_cast<std::ptrdiff_t>(action)), actions[action]) << joined(improvements);
    }
    EXPECT_GE(findingsSaid.size(), 3u) << "three findings in the first thirteen moves\n" << joined(improvements);
    const auto prompt = std::find_if(improvements.begin(), improvements.end(), [](const std::string& line) {
        return line.starts_with("Copy fix prompt | ");
    });
    ASSERT_NE(prompt, improvements.end()) << joined(improvements);
    EXPECT_LT(findingAt(harness.model->reviewIssues().back()), prompt) << joined(improvements);
    ASSERT_NE(prompt + 1, improvements.end()) << joined(improvements);
    EXPECT_TRUE((prompt + 1)->starts_with("The prompt includes this page")) << joined(improvements);
    for (std::size_t stop = 1; stop < improvements.size(); ++stop)
        EXPECT_NE(improvements[stop], improvements[stop - 1]) << "said twice: " << improvements[stop];

    // Each finding is a row of its own: End goes to the pane's end, Up through its prompt back to the last finding.
    const auto last = harness.model->reviewIssues().back();
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_End}));
    settle();
    const auto endRow = report->rowIDs().size() - 1;
    EXPECT_EQ(list.focused().focusedRow(), endRow);
    for (int move = 0; move < 3 && list.focused().focusedRow() == endRow; ++move) {
        ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Up}));
        settle();
    }
    ASSERT_TRUE(list.focused().focusedRow());
    EXPECT_EQ(report->rowIDs()[*list.focused().focusedRow()], "finding-" + last.id);

    // An open finding reads what to change and how to verify it where Down goes next, and Down goes on from there.
    const auto row = indexOf(report->rowIDs(), "finding-" + harness.model->reviewIssues().front().id);
    ASSERT_TRUE(list.focus().focusRow(row));
    const auto cards = descendants<ReviewCard>(*list.rowWidget(row));
    ASSERT_EQ(cards.size(), 1u);
    cards.front()->disclosure().set_expanded(true);
    settle();
    std::vector<std::string> opened;
    for (int move = 0; move < 3 && pressKeysAndWait({GDK_KEY_Down}); ++move) {
        settle();
        opened.push_back(Accessibility::nameOf(*window.get_focus()));
    }
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "What to change & how to verify");
    EXPECT_NE(opened[1].find("Verify: "), std::string::npos) << opened[1];
    EXPECT_NE(opened[2], opened[1]) << "Down goes on past what the finding shows open";
    EXPECT_EQ(list.focused().focusedRow(), row);
}

// With markup labels shown, as by default, a content row takes the focus on its own text, which a screen reader
// reads; its markup label is a step aside, with the arrows, and its menu opens the markup once.
TEST_F(WebsiteReportTest, AContentRowTakesTheFocusOnItsTextAndKeepsItsMarkupWithinReach) {
    ASSERT_TRUE(preferences.showMarkupLabels());
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& list = report->list();
    const auto ids = report->rowIDs();
    std::optional<std::size_t> paragraph;
    for (std::size_t row = 0; row < ids.size() && !paragraph; ++row) {
        list.bringRowIntoView(row);
        const auto found = list.realisedRows().find(row);
        if (found == list.realisedRows().end()) continue;
        for (auto* text : descendants<StyledTextLabel>(*found->second)) {
            if (std::string(text->get_text()).starts_with("Paragraph number 3 ")) paragraph = row;
        }
    }
    ASSERT_TRUE(paragraph.has_value());
    ASSERT_TRUE(list.focus().focusRow(*paragraph));
    auto* text = dynamic_cast<StyledTextLabel*>(window.get_focus());
    ASSERT_NE(text, nullptr) << "the focus is on the row's text";
    EXPECT_TRUE(std::string(text->get_text()).starts_with("Paragraph number 3 "));

    const auto controls = list.realisedRows().at(*paragraph)->controls();
    const auto markup = std::find_if(controls.begin(), controls.end(),
                                     [](Gtk::Widget* control) { return Accessibility::isSecondary(*control); });
    ASSERT_NE(markup, controls.end()) << "the markup label is among the row's controls";
    EXPECT_TRUE(Accessibility::nameOf(**markup).starts_with("Inspect"));

    ASSERT_TRUE(list.rowMenu().showRowActions(list.focused().focusedRow()));
    auto* menu = list.rowMenu().rowActionsMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->get_menu_model()->get_n_items(), 1) << "one way to the markup, not two";
    menu->popdown();
    runMainLoopUntil([&] { return window.get_focus() == text; }, 10s);
    EXPECT_EQ(window.get_focus(), text) << "closing the menu gives the focus back to the text";
}

// A finding is read from its title, with its priority and what was observed, where the keys land in it; its
// evidence is a control of its own, as the button a sighted reader sees beside it, told apart from the other
// findings' by the finding.
TEST_F(WebsiteReportTest, AFindingIsReadFromItsTitleAndItsEvidenceIsAControlOfItsOwn) {
    // Neither a title nor a description, and an image without alternative text.
    harness.pages["https://example.com/faults"] = "<main><h1>Faults</h1><p>Words.</p><img src=\"a.png\"></main>";
    harness.visit("https://example.com/faults");
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_GE(harness.model->reviewIssues().size(), 2u) << "the page needs findings to tell apart";
    const auto id = "finding-" + harness.model->reviewIssues().front().id;
    ASSERT_NE(bringIn(id, ReaderPane::improvements), nullptr);
    auto& list = report->list();
    ASSERT_TRUE(list.focus().focusRow(indexOf(report->rowIDs(), id)));
    auto* focus = window.get_focus();
    ASSERT_NE(focus, nullptr);
    auto* title = dynamic_cast<Gtk::Label*>(focus);
    ASSERT_NE(title, nullptr) << "the focus is on " << G_OBJECT_TYPE_NAME(focus->gobj()) << ", not a finding's title";
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(title->gobj())), GTK_ACCESSIBLE_ROLE_HEADING);
    const auto content = ReviewCardContent::make(harness.model->reviewIssues().front());
    EXPECT_EQ(std::string(title->get_text()), content.title);
    const auto description = Accessibility::descriptionOf(*title);
    EXPECT_NE(description.find(content.priority.badge), std::string::npos) << description;
    EXPECT_NE(description.find(content.observation), std::string::npos) << description;

    const auto controls = list.realisedRows().at(*list.focused().focusedRow())->controls();
    const auto evidence = std::find_if(controls.begin(), controls.end(), [&](Gtk::Widget* control) {
        return Accessibility::nameOf(*control) == "Show evidence: " + content.title;
    });
    ASSERT_NE(evidence, controls.end());
    EXPECT_FALSE(Accessibility::isSecondary(**evidence)) << "a stop of Tab's and the arrows'";
}

TEST_F(WebsiteReportTest, AnArticleOfLinksTakesOneTabStopPerLinkOrControl) {
    constexpr int kLinks = 850;
    harness.pages["https://example.com/article"] = articleOfLinks(kLinks);
    harness.visit("https://example.com/article");
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& list = report->list();
    ASSERT_TRUE(list.focus().focusRow(0));
    std::size_t stops = 1, row = list.focused().focusedRow().value_or(0);
    std::set<std::size_t> rowsStoppedIn{row};
    for (std::size_t step = 0; step < 20'000; ++step) {
        ASSERT_TRUE(gtk_widget_child_focus(GTK_WIDGET(window.gobj()), GTK_DIR_TAB_FORWARD));
        const auto now = list.focused().focusedRow();
        ASSERT_TRUE(now.has_value()) << "every stop is a control inside a row, step " << step;
        if (*now < row) break;  // round again at the top
        auto* focus = window.get_focus();
        // A row of secondary actions alone keeps them as stops, or they could not be reached.
        const auto controls = list.realisedRows().at(*now)->controls();
        const bool hasMain = std::any_of(controls.begin(), controls.end(),
                                         [](Gtk::Widget* control) { return !Accessibility::isSecondary(*control); });
        EXPECT_FALSE(hasMain && Accessibility::isSecondary(*focus)) << "a secondary action is no stop, row " << *now;
        ++stops;
        row = *now;
        rowsStoppedIn.insert(row);
    }
    // Each link's row in the Links pane is one stop; the content's paragraphs hold their links in one text each.
    EXPECT_LE(stops, static_cast<std::size_t>(kLinks) + rowsStoppedIn.size()) << stops << " stops";
    EXPECT_GE(stops, static_cast<std::size_t>(kLinks)) << "every link's row was reached";
    std::cout << "Tab stops through the report of " << kLinks << " links: " << stops << "\n";
}

TEST_F(WebsiteReportTest, AFocusedControlKeepsTheFocusWhenTheCaptureReplacesTheReport) {
    harness.pages["https://example.com/second"] = pageOf(30, "Second page");
    harness.visit("https://example.com/second");
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate(paneID(ReaderPane::links), ReaderPane::links));
    auto& list = report->list();
    settle();
    const auto [first, end] = list.rowsInRect(list.visibleRect());
    std::optional<std::string> focusedID;
    for (std::size_t row = first; row < end && !focusedID; ++row) {
        if (report->rowIDs()[row].find("destination") == std::string::npos) continue;
        if (list.focus().focusRow(row)) focusedID = report->rowIDs()[row];
    }
    ASSERT_TRUE(focusedID.has_value());
    auto* before = window.get_focus();
    ASSERT_NE(before, nullptr);
    const std::string type = G_OBJECT_TYPE_NAME(before->gobj());

    harness.deliverCapture("https://example.com/second", pageOf(30, "Second page"));
    harness.settle();
    ASSERT_EQ(harness.model->snapshot()->provenance.origin, quiverbed::ResponseProvenance::Origin::webKitDOM);
    settle();
    auto* after = window.get_focus();
    ASSERT_NE(after, nullptr);
    const auto row = list.focused().focusedRow();
    ASSERT_TRUE(row.has_value()) << "the focus stays in a row, not on the list or nowhere";
    EXPECT_EQ(report->rowIDs()[*row], *focusedID);
    EXPECT_EQ(G_OBJECT_TYPE_NAME(after->gobj()), type) << "the same control of the row";
}

TEST_F(WebsiteReportTest, AFocusedRowThatTheCaptureNamesAnewKeepsTheFocusInItsPlace) {
    // A node more in the captured document, as a page's script adds, gives every block after it another id.
    const std::string fetched = pageOf(30, "Second page");
    std::string captured = fetched;
    captured.replace(captured.find("<main>"), 6, "<main><!-- added by a script -->");
    harness.pages["https://example.com/second"] = fetched;
    harness.visit("https://example.com/second");
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate(paneID(ReaderPane::content), ReaderPane::content));
    auto& list = report->list();
    settle();
    const auto textOf = [](Gtk::Widget& row) {
        std::string text;
        for (auto* label : descendants<Gtk::Label>(row)) text += std::string(label->get_text()) + "\n";
        return text;
    };
    const auto ids = report->rowIDs();
    std::optional<std::size_t> focused;
    for (std::size_t row = indexOf(ids, paneID(ReaderPane::content)); row < ids.size() && !focused; ++row) {
        list.bringRowIntoView(row);
        auto* widget = list.rowWidget(row);
        if (widget && textOf(*widget).find("Paragraph number 3 ") != std::string::npos) focused = row;
    }
    ASSERT_TRUE(focused.has_value());
    ASSERT_TRUE(list.focus().focusRow(*focused));
    ASSERT_EQ(list.focused().focusedRow(), focused) << "the paragraph's row has a control";
    const auto focusedID = ids[*focused];

    harness.deliverCapture("https://example.com/second", captured);
    harness.settle();
    settle();
    ASSERT_EQ(indexOf(report->rowIDs(), focusedID), report->rowIDs().size()) << "the capture kept the row's id";
    const auto row = list.focused().focusedRow();
    ASSERT_TRUE(row.has_value()) << "the focus stays in a row, not on the list or nowhere";
    EXPECT_NE(textOf(*list.rowWidget(*row)).find("Paragraph number 3 "), std::string::npos) << textOf(*list.rowWidget(*row));
}

// The controls GTK told assistive technologies something of while they had the focus. GTK 4.8 keeps what changes
// of a control to itself until they first meet it, which the focus does, and then tells it all: a screen reader
// reads the description of the control it has just read again. GTK says no more than that something changed.
class ToldWhileFocused {
public:
    // The list standing for a row of text alone is left out: it says the row's text once it has the focus.
    explicit ToldWhileFocused(const Gtk::Widget& list)
        : list_(list), signal_(g_signal_lookup("state-change", GTK_TYPE_AT_CONTEXT)) {
        hook_ = g_signal_add_emission_hook(signal_, 0, &ToldWhileFocused::record, this, nullptr);
    }
    ~ToldWhileFocused() { g_signal_remove_emission_hook(signal_, hook_); }
    ToldWhileFocused(const ToldWhileFocused&) = delete;
    ToldWhileFocused& operator=(const ToldWhileFocused&) = delete;

    // Those whose description a screen reader read a second time, by their names.
    std::vector<std::string> describedTwice;

private:
    static gboolean record(GSignalInvocationHint*, guint, const GValue* values, gpointer self) {
        auto* accessible = gtk_at_context_get_accessible(GTK_AT_CONTEXT(g_value_get_object(&values[0])));
        if (!GTK_IS_WIDGET(accessible) || !gtk_widget_has_focus(GTK_WIDGET(accessible))) return TRUE;
        auto& widget = *Glib::wrap(GTK_WIDGET(accessible));
        auto& told = *static_cast<ToldWhileFocused*>(self);
        if (&widget != &told.list_ && !Accessibility::descriptionOf(widget).empty())
            told.describedTwice.push_back(Accessibility::nameOf(widget));
        return TRUE;
    }

    const Gtk::Widget& list_;
    guint signal_;
    gulong hook_ = 0;
};

// Each move through the report, to a row built long before or just now, says the control's name, description and
// place once: headings say their level and links their address beside their place.
TEST_F(WebsiteReportTest, EveryMoveToARowTellsItsControlBeforeTheFocusComes) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    std::string html = "<title>Moves</title><main><h1>Moves</h1>";
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 0) html += "<h2>Part " + std::to_string(i) + "</h2>";
        html += "<p>Paragraph " + std::to_string(i) + " with <a href=/to-" + std::to_string(i) + ">a link</a>.</p>";
    }
    harness.pages["https://example.com/moves"] = html + "</main>";
    harness.visit("https://example.com/moves");
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    auto& list = report->list();
    ASSERT_TRUE(list.focus().focusRow(0));
    settle();

    std::set<GtkAccessibleRole> rolesMet;
    const auto move = [&](const char* name, const std::vector<unsigned>& keys) {
        ToldWhileFocused told(list);
        ASSERT_TRUE(pressKeysAndWait(keys)) << name;
        settle();
        auto* focus = window.get_focus();
        ASSERT_NE(focus, nullptr) << name;
        if (!Accessibility::descriptionOf(*focus).empty())
            rolesMet.insert(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focus->gobj())));
        EXPECT_EQ(told.describedTwice, std::vector<std::string>{})
            << name << " to row " << list.focused().focusedRow().value_or(0) << ": its description was told again";
    };
    move("end, to a row not built", {GDK_KEY_End});
    move("home, to a row not built", {GDK_KEY_Home});
    for (int step = 0; step < 3; ++step) move("control down", {GDK_KEY_Control_L, GDK_KEY_Down});
    move("control up", {GDK_KEY_Control_L, GDK_KEY_Up});
    for (int step = 0; step < 3; ++step) move("up", {GDK_KEY_Up});
    move("home", {GDK_KEY_Home});
    // Down through the rows, until a field that keeps its arrows holds the focus or the last row has it.
    for (Gtk::Widget* before = nullptr; window.get_focus() != before && !HasFatalFailure();) {
        before = window.get_focus();
        move("down", {GDK_KEY_Down});
    }
    EXPECT_TRUE(rolesMet.contains(GTK_ACCESSIBLE_ROLE_HEADING)) << "a heading's row was reached";
    EXPECT_TRUE(rolesMet.contains(GTK_ACCESSIBLE_ROLE_LINK)) << "a link's row was reached";
}

// Toggling a checkbox of the Content section's header redraws the rows it governs, while the focus stays on it.
TEST_F(WebsiteReportTest, TheContentHeadersCheckboxKeepsTheFocusAsItIsToggled) {
    harness.pages["https://example.com/short"] = pageOf(12, "Short");
    harness.visit("https://example.com/short");
    ASSERT_TRUE(waitUntilDrawn(window));
    auto* row = bringIn(paneID(ReaderPane::content), ReaderPane::content);
    ASSERT_NE(row, nullptr);
    Gtk::CheckButton* markupLabels = nullptr;
    for (auto* check : descendants<Gtk::CheckButton>(*row)) {
        if (check->get_active() == preferences.showMarkupLabels() && !markupLabels) markupLabels = check;
    }
    ASSERT_NE(markupLabels, nullptr);
    ASSERT_TRUE(markupLabels->grab_focus());
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown again" : "hidden");
        markupLabels->set_active(shown);
        settle();
        EXPECT_EQ(preferences.showMarkupLabels(), shown);
        EXPECT_EQ(window.get_focus(), markupLabels) << "the focus left the checkbox";
    }
}

// Shift+F10 opens the row's own menu, never a text's: on a row without actions it says so, and the keys of a
// menu open in the report stay in the menu.
TEST_F(WebsiteReportTest, TheRowMenuKeyOpensTheRowsMenuOrSaysItHasNone) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    harness.pages["https://example.com/short"] = pageOf(12, "Short");
    harness.visit("https://example.com/short");
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    auto& list = report->list();
    const auto openMenus = [&] {
        std::size_t open = 0;
        for (auto* menu : descendants<Gtk::Popover>(window)) open += menu->get_visible() ? 1 : 0;
        return open;
    };

    // The page's title, a selectable text of the Overview's first row.
    ASSERT_TRUE(list.focus().focusRow(0));
    settle();
    auto* title = window.get_focus();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Shift_L, GDK_KEY_F10}));
    settle();
    EXPECT_EQ(openMenus(), 0u) << "the text's own menu opened";
    EXPECT_EQ(window.get_focus(), title);
    // Said once the text the focus has just come to has been read.
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return Accessibility::descriptionOf(*title).starts_with("No actions for this row"); }, 2s))
        << Accessibility::descriptionOf(*title);

    // A row with actions: its menu keeps End and Home to itself.
    const auto ids = report->rowIDs();
    std::optional<std::size_t> paragraph;
    for (std::size_t row = 0; row < ids.size() && !paragraph; ++row) {
        if (!report->list().rows()->startsSection(row) && ids[row] != kPreviewsRowID) paragraph = row;
    }
    ASSERT_TRUE(paragraph);
    ASSERT_TRUE(list.focus().focusRow(*paragraph));
    settle();
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Shift_L, GDK_KEY_F10}));
    settle();
    ASSERT_TRUE(list.rowMenu().rowActionsMenu() && list.rowMenu().rowActionsMenu()->get_visible());
    for (const unsigned key : {GDK_KEY_End, GDK_KEY_Home, GDK_KEY_Down}) {
        ASSERT_TRUE(pressKeysAndWait({key}));
        settle();
        EXPECT_TRUE(list.rowMenu().rowActionsMenu()->get_visible()) << key;
        auto* focus = window.get_focus();
        EXPECT_TRUE(focus && focus->is_ancestor(*list.rowMenu().rowActionsMenu())) << key << ": the focus left the menu";
    }
    list.rowMenu().rowActionsMenu()->popdown();
}

}  // namespace WebsiteReportTests
} // namespace quiverleaf
