#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelModesTests {

using namespace quiverbed;

using testing::FakeReaderBrowser;
using testing::GroupCounter;
using testing::ReaderModelHarness;
using testing::simplePage;
using Origin = ResponseProvenance::Origin;

constexpr const char* kPage = "https://example.com/page";

// The page inspected over HTTP, then its rendered-DOM capture on screen.
void showRenderedCapture(ReaderModelHarness& harness) {
    harness.visit(kPage);
    harness.deliverCapture(kPage, simplePage("Rendered"));
    harness.settle();
    ASSERT_EQ(harness.shownTitle(), "Rendered");
}

TEST(ReaderModelModes, WithJavaScriptOnTheCaptureIsShownWhileTheHTTPPageStaysTheOriginal) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    harness.visit(kPage);
    const auto original = model.originalSnapshot();
    EXPECT_EQ(model.snapshot(), original);
    EXPECT_EQ(harness.browser->loads.back(), (FakeReaderBrowser::Load{kPage, true, true, "utf-8"}));

    harness.deliverCapture(kPage, "<title>Rendered</title><h1 id=r>Rendered heading</h1><p>Script text.</p>");
    EXPECT_TRUE(model.preparingCapture());
    EXPECT_EQ(model.snapshot(), original) << "shown only once its render is ready";
    harness.settle();
    EXPECT_FALSE(model.preparingCapture());
    EXPECT_EQ(model.snapshot()->provenance.origin, Origin::webKitDOM);
    EXPECT_EQ(harness.shownTitle(), "Rendered");
    EXPECT_EQ(model.originalSnapshot(), original);
    EXPECT_EQ(model.history().entries().size(), 1u) << "captures never enter the history";
    // Showing the capture reset the pane and selected its first heading.
    EXPECT_EQ(model.selection(), (ReaderSelection{ReaderSelection::Block{model.snapshot()->headings[0].blockID}}));
    EXPECT_EQ(model.pane(), ReaderPane::overview);
}

TEST(ReaderModelModes, TheCaptureReadsThePageInTheEncodingTheInspectionFoundForIt) {
    for (const char* encoding : {"utf-8", "iso-8859-1", "us-ascii"}) {
        SCOPED_TRACE(encoding);
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        auto original = testing::analysedSnapshot(simplePage("Original"), kPage);
        SourceCapture source = *original.source;
        source.encoding = encoding;
        original.source = std::move(source);
        auto shared = std::make_shared<const PageSnapshot>(original);
        model.applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
        EXPECT_EQ(harness.browser->loads.back(), (FakeReaderBrowser::Load{kPage, true, true, encoding}));

        // The live view is the user's own browsing and keeps the engine's default.
        model.setBrowserMode(BrowserMode::live);
        EXPECT_EQ(harness.browser->loads.back(), (FakeReaderBrowser::Load{kPage, true, false, ""}));
    }
}

TEST(ReaderModelModes, ACapturesReviewKeepsTheFailedHTTPResponseOfItsOriginal) {
    const struct {
        std::int64_t status;
        bool flagged;
    } cases[] = {{200, false}, {299, false}, {404, true}, {410, true}, {500, true}, {302, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        harness.statuses[kPage] = c.status;
        harness.visit(kPage);
        // The capture has no title, which the original had: the rest of the review is the capture's own.
        harness.deliverCapture(kPage, "<main><h1>Rendered</h1><p>Script text.</p></main>");
        harness.settle();
        ASSERT_EQ(model.snapshot()->provenance.origin, Origin::webKitDOM);
        std::vector<std::string> ids;
        for (const auto& issue : model.reviewIssues()) ids.push_back(issue.id);
        EXPECT_NE(std::find(ids.begin(), ids.end(), "metadata.title.missing"), ids.end());
        const auto http = std::find(ids.begin(), ids.end(), "http.non-success");
        ASSERT_EQ(http != ids.end(), c.flagged);
        if (!c.flagged) continue;
        EXPECT_EQ(http, ids.begin()) << "a failed response leads the review";
        EXPECT_EQ(model.reviewIssues().front().observation,
                  "This machine received HTTP " + std::to_string(c.status) + " for the requested page.");
    }
}

TEST(ReaderModelModes, TurningJavaScriptOffShowsTheHTTPOriginalAgain) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    showRenderedCapture(harness);
    const int resets = harness.browser->resets;
    model.setJavaScriptEnabled(false);
    EXPECT_EQ(harness.browser->resets, resets + 1);
    EXPECT_EQ(model.snapshot(), model.originalSnapshot());
    EXPECT_EQ(model.snapshot()->provenance.origin, Origin::http);

    // On again: the HTTP page stays shown and a new hidden capture starts.
    const auto loads = harness.browser->loads.size();
    model.setJavaScriptEnabled(true);
    EXPECT_EQ(harness.browser->loads.size(), loads + 1);
    EXPECT_EQ(harness.browser->loads.back(), (FakeReaderBrowser::Load{kPage, true, true, "utf-8"}));
    EXPECT_EQ(model.snapshot(), model.originalSnapshot());
}

TEST(ReaderModelModes, OriginalHTMLTurnsJavaScriptOffWithoutItsChangeLogicAndShowsTheOriginal) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    showRenderedCapture(harness);
    const auto loads = harness.browser->loads.size();
    const int resets = harness.browser->resets;
    GroupCounter counter(model);
    model.showOriginalHTML();
    EXPECT_FALSE(model.javaScriptEnabled());
    EXPECT_EQ(counter[ReaderModel::Group::mode], 1);
    EXPECT_EQ(harness.browser->resets, resets + 1) << "the one reset of the action itself";
    EXPECT_EQ(harness.browser->loads.size(), loads);
    EXPECT_EQ(model.snapshot(), model.originalSnapshot());
}

// Every way a capture can come too late: each row changes something before the capture or its render lands.
TEST(ReaderModelModes, LateCapturesAndLateRendersAreDropped) {
    struct Case {
        const char* name;
        bool beforeDelivery;  // else after the delivery, while its render is being built
        std::function<void(ReaderModelHarness&)> interfere;
    };
    const Case cases[] = {
        {"new load", true, [](auto& h) { h.visit("https://example.com/other"); }},
        {"new load", false, [](auto& h) { h.visit("https://example.com/other"); }},
        {"live mode", true, [](auto& h) { h.model->setBrowserMode(BrowserMode::live); }},
        {"live mode", false, [](auto& h) { h.model->setBrowserMode(BrowserMode::live); }},
        {"JavaScript off", true, [](auto& h) { h.model->setJavaScriptEnabled(false); }},
        {"JavaScript off", false, [](auto& h) { h.model->setJavaScriptEnabled(false); }},
        {"original HTML", false, [](auto& h) { h.model->showOriginalHTML(); }},
        {"stop", false, [](auto& h) { h.model->stopLoading(); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.name) + (row.beforeDelivery ? ", before delivery" : ", while rendering"));
        ReaderModelHarness harness(JavaScript::on);
        harness.visit(kPage);
        auto onCapture = harness.browser->onCapture;  // the hook as it was when this capture started
        if (row.beforeDelivery) row.interfere(harness);
        auto snapshot = testing::analysedSnapshot(simplePage("Rendered"), kPage, Origin::webKitDOM);
        auto document = StandardHTMLParser().parse(snapshot.source, kPage);
        onCapture(std::move(snapshot), std::move(document));
        if (!row.beforeDelivery) row.interfere(harness);
        harness.settle();
        EXPECT_NE(harness.shownTitle(), "Rendered");
        EXPECT_FALSE(harness.model->preparingCapture());
    }
}

TEST(ReaderModelModes, ASecondCaptureForTheSameOriginalReplacesThePreparationOfTheFirst) {
    ReaderModelHarness harness(JavaScript::on);
    harness.visit(kPage);
    harness.deliverCapture(kPage, simplePage("First rendering"));
    harness.deliverCapture(kPage, simplePage("Second rendering"));
    harness.finishJob(1);
    EXPECT_EQ(harness.shownTitle(), "Second rendering");
    harness.settle();
    EXPECT_EQ(harness.shownTitle(), "Second rendering");
}

TEST(ReaderModelModes, AssigningTheCurrentValueAnnouncesButDoesNothingElse) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    harness.visit(kPage);
    const auto loads = harness.browser->loads.size();
    const int resets = harness.browser->resets;
    GroupCounter counter(model);
    model.setBrowserMode(BrowserMode::reader);
    model.setJavaScriptEnabled(true);
    EXPECT_EQ(counter[ReaderModel::Group::mode], 2);
    EXPECT_EQ(harness.browser->loads.size(), loads);
    EXPECT_EQ(harness.browser->resets, resets);
}

TEST(ReaderModelModes, LiveModeClosesFindAndInspectorDropsNavigationAndShowsThePage) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit(kPage);
    model.showFind();
    model.toggleInspector();
    model.revealBlock(model.snapshot()->blocks[0].id);
    ASSERT_TRUE(model.reportNavigation());
    model.setBrowserMode(BrowserMode::live);
    EXPECT_FALSE(model.finding());
    EXPECT_FALSE(model.inspector());
    EXPECT_EQ(model.reportNavigation(), std::nullopt);
    EXPECT_EQ(harness.browser->loads.back(), (FakeReaderBrowser::Load{kPage, false, false, ""}));

    // Toggling JavaScript reloads the visible page with the new setting.
    harness.browser->navigateTo("https://example.com/browsed");
    model.setJavaScriptEnabled(true);
    EXPECT_EQ(harness.browser->loads.back(),
              (FakeReaderBrowser::Load{"https://example.com/browsed", true, false, ""}));
}

TEST(ReaderModelModes, LiveModeWithoutAnOriginalOrWithALocalFileLoadsNothing) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    model.setBrowserMode(BrowserMode::live);
    EXPECT_TRUE(harness.browser->loads.empty());
    model.setBrowserMode(BrowserMode::reader);

    auto local = testing::analysedSnapshot(simplePage("Local"), "https://local-file.invalid/", Origin::localFixture);
    auto shared = std::make_shared<const PageSnapshot>(local);
    model.applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
    model.setBrowserMode(BrowserMode::live);
    model.setJavaScriptEnabled(true);
    EXPECT_TRUE(harness.browser->loads.empty());
}

TEST(ReaderModelModes, BackToReadingModeRestoresTheOriginalOrInspectsThePageBrowsedTo) {
    {
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        harness.visit(kPage);
        model.setBrowserMode(BrowserMode::live);
        model.setBrowserMode(BrowserMode::reader);  // still on the same page
        EXPECT_EQ(harness.inspected.size(), 1u);
        EXPECT_EQ(model.snapshot(), model.originalSnapshot());
        EXPECT_EQ(harness.browser->loads.back(), (FakeReaderBrowser::Load{kPage, true, true, "utf-8"}));
    }
    {
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        harness.visit(kPage);
        model.setBrowserMode(BrowserMode::live);
        harness.browser->navigateTo("https://example.com/browsed");
        EXPECT_EQ(model.address(), "https://example.com/browsed");
        model.setBrowserMode(BrowserMode::reader);
        harness.settle();
        EXPECT_EQ(harness.inspected.back(), "https://example.com/browsed");
        EXPECT_EQ(harness.shownTitle(), "https://example.com/browsed");
    }
}

// In live mode the page entered is the page fetched and shown; Back and Forward go between it and the page before
// once the live view has nowhere of its own to go; leaving live mode shows the entered page's report.
TEST(ReaderModelModes, InLiveModeTheAddressEnteredIsInspectedShownAndKeptForLeaving) {
    for (const bool javaScript : {false, true}) {
        SCOPED_TRACE(javaScript ? "JavaScript on" : "JavaScript off");
        ReaderModelHarness harness(javaScript ? JavaScript::on : JavaScript::off);
        auto& model = *harness.model;
        const FakeReaderBrowser::Load live{kPage, javaScript, false, ""};
        harness.visit(kPage);
        model.setBrowserMode(BrowserMode::live);
        ASSERT_EQ(harness.browser->loads.back(), live);

        model.setAddress("example.com/entered");
        model.load();
        harness.settle();
        const FakeReaderBrowser::Load entered{"https://example.com/entered", javaScript, false, ""};
        EXPECT_EQ(harness.inspected, (std::vector<AbsoluteURL>{kPage, "https://example.com/entered"}));
        EXPECT_EQ(harness.browser->loads.back(), entered);
        EXPECT_EQ(model.address(), "https://example.com/entered");
        EXPECT_EQ(model.originalSnapshot()->provenance.finalURL, "https://example.com/entered");

        ASSERT_TRUE(model.canGoBack());
        model.navigateHistory(-1);
        harness.settle();
        EXPECT_EQ(harness.browser->loads.back(), live);
        EXPECT_EQ(model.address(), kPage);
        ASSERT_TRUE(model.canGoForward());
        model.navigateHistory(+1);
        harness.settle();
        EXPECT_EQ(harness.browser->loads.back(), entered);
        EXPECT_EQ(harness.browser->backSteps + harness.browser->forwardSteps, 0);

        model.setBrowserMode(BrowserMode::reader);
        harness.settle();
        EXPECT_EQ(harness.inspected.size(), 2u);
        EXPECT_EQ(harness.shownTitle(), "https://example.com/entered");
    }
}

TEST(ReaderModelModes, ALocalFileSwitchesToReadingModeWithJavaScriptOffWithoutLoadingAnything) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    model.setBrowserMode(BrowserMode::live);
    const auto loads = harness.browser->loads.size();
    auto local = testing::analysedSnapshot(simplePage("Local"), "https://local-file.invalid/", Origin::localFixture);
    auto shared = std::make_shared<const PageSnapshot>(local);
    model.applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
    EXPECT_EQ(model.browserMode(), BrowserMode::reader);
    EXPECT_FALSE(model.javaScriptEnabled());
    EXPECT_EQ(harness.browser->loads.size(), loads);
    EXPECT_FALSE(model.preparingCapture());
}

TEST(ReaderModelModes, RestoringWhenTheOriginalIsShownOnlyCancelsThePreparation) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    model.restoreOriginalSnapshot();  // nothing inspected yet
    EXPECT_EQ(model.snapshot(), nullptr);
    harness.visit(kPage);
    GroupCounter counter(model);
    model.restoreOriginalSnapshot();
    EXPECT_EQ(counter[ReaderModel::Group::report], 0);
    EXPECT_EQ(counter[ReaderModel::Group::loading], 1);  // preparingCapture false, once
}

// The rendered-DOM loads the browser was asked for.
std::vector<AbsoluteURL> captureLoads(const FakeReaderBrowser& browser) {
    std::vector<AbsoluteURL> urls;
    for (const auto& load : browser.loads) {
        if (load.transient) urls.push_back(load.url);
    }
    return urls;
}

// A report that lands while the reader types the next address starts no capture: the Enter would tear its web page
// down again. The capture comes once the typing ends without a load.
TEST(ReaderModelModes, AReportArrivingWhileAnotherAddressIsTypedIsCapturedOnlyOnceTheTypingEndsWithoutALoad) {
    constexpr const char* kNext = "https://example.org/next";
    const struct {
        const char* name;
        std::function<void(ReaderModelHarness&)> endTyping;
        std::vector<AbsoluteURL> captured;
    } cases[] = {
        {"Enter on the typed address",
         [](ReaderModelHarness& h) {
             h.model->setAddress("example.org/next");
             h.model->load();
         },
         {kNext}},
        {"Escape", [](ReaderModelHarness& h) { h.model->abandonAddressEdit(); }, {kPage}},
        {"the page's own address typed back", [](ReaderModelHarness& h) { h.model->setAddress(kPage); }, {kPage}},
        {"the field left with the edit standing", [](ReaderModelHarness& h) { h.model->leaveAddressField(); }, {kPage}},
        {"the field left, then Enter on the typed address",
         [](ReaderModelHarness& h) {
             h.model->leaveAddressField();
             h.model->setAddress("example.org/next");
             h.model->load();
         },
         {kPage, kNext}},
        {"JavaScript switched off, then Escape",
         [](ReaderModelHarness& h) {
             h.model->setJavaScriptEnabled(false);
             h.model->abandonAddressEdit();
         },
         {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        model.load(kPage);
        model.setAddress("example.org/nex");
        harness.settle();
        ASSERT_EQ(harness.shownTitle(), kPage);
        EXPECT_TRUE(captureLoads(*harness.browser).empty());

        each.endTyping(harness);
        harness.settle();
        EXPECT_EQ(captureLoads(*harness.browser), each.captured);
    }
}

}  // namespace ReaderModelModesTests
} // namespace quiverleaf
