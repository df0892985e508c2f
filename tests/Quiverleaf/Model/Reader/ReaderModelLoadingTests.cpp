#include <gtest/gtest.h>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "Quiverleaf/Model/Reader/InspectableURL.h"
#include "Quiverleaf/Model/Reader/ReaderModelTexts.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelLoadingTests {

using namespace quiverbed;

using testing::ReaderModelHarness;

constexpr const char* kAddressError = "Enter an HTTP or HTTPS URL without spaces or credentials.";

struct AddressCase {
    const char* text;
    std::optional<std::string> url;
};

TEST(ReaderModelLoading, AddressesAreNormalisedOrRefused) {
    const AddressCase cases[] = {
        {"example.com", "https://example.com"},
        {"example.com/a/b?q=1", "https://example.com/a/b?q=1"},
        {"  https://example.com/page \n", "https://example.com/page"},
        {"HTTP://Example.com/", "HTTP://Example.com/"},
        {"http://example.com:8080/x", "http://example.com:8080/x"},
        {"example.com/caf\xc3\xa9", "https://example.com/caf%C3%A9"},
        {"ftp://example.com/file", std::nullopt},
        {"example.com/?next=https://other.example", std::nullopt},
        {"example.com/a b", std::nullopt},
        {"example.com/a\xc2\xa0" "b", std::nullopt},  // a no-break space inside
        {"https://user@example.com/", std::nullopt},
        {"https://user:secret@example.com/", std::nullopt},
        {"https://:secret@example.com/", std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"https://", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(normalizedURL(row.text), row.url) << '"' << row.text << '"';
    }
}

TEST(ReaderModelLoading, RefusedAddressShowsTheErrorKeepsTheTextAndStillStopsTheLoad) {
    for (const char* text : {"example.com/a b", "", "https://user@example.com/", "ftp://example.com/"}) {
        ReaderModelHarness harness;
        auto& model = *harness.model;
        model.load("https://example.com/first");
        const int stops = harness.browser->stops;
        const int resets = harness.browser->resets;
        model.setAddress(text);
        EXPECT_EQ(model.load(), std::nullopt);
        EXPECT_EQ(model.error(), kAddressError) << text;
        EXPECT_EQ(model.address(), text);
        EXPECT_FALSE(model.loading());
        EXPECT_EQ(harness.browser->stops, stops + 1);
        EXPECT_EQ(harness.browser->resets, resets + 1);
        harness.settle();
        EXPECT_EQ(model.snapshot(), nullptr) << "the stopped first load must not land";
    }
}

// A caller's URL is validated, not normalised: a link with a user name is refused like a typed one.
TEST(ReaderModelLoading, GivenURLsAreValidatedAsTheyAre) {
    ReaderModelHarness harness;
    auto& model = *harness.model;
    EXPECT_EQ(model.load("https://user@example.com/"), std::nullopt);
    EXPECT_EQ(model.error(), kAddressError);
    EXPECT_EQ(model.load(" https://example.com/"), std::nullopt);
    EXPECT_EQ(model.error(), kAddressError);
    EXPECT_TRUE(harness.inspected.empty());
}

TEST(ReaderModelLoading, ASuccessfulLoadShowsTheSnapshotAndMakesItTheOriginal) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    model.setAddress("example.com/page");
    ASSERT_TRUE(model.load());
    EXPECT_EQ(model.address(), "https://example.com/page");
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(model.hasTask());
    harness.settle();
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.hasTask());
    EXPECT_EQ(harness.shownTitle(), "https://example.com/page");
    EXPECT_EQ(model.originalSnapshot(), model.snapshot());
    ASSERT_NE(model.parsedDocument(), nullptr);
    EXPECT_EQ(model.renderCache()->sharedSnapshot(), model.snapshot());  // one snapshot, not a copy
    EXPECT_EQ(model.parsedDocument()->source.pointer(), model.snapshot()->source.pointer())
        << "the snapshot and the document hold one source";
    EXPECT_EQ(model.history().entries().size(), 1u);
    EXPECT_EQ(model.history().index(), 0);
}

// A large page's content items take tens of milliseconds to list: those the page is shown with come made with it,
// off the main loop, for the HTTP report and for the capture that takes its place: its main content where it marks
// one, and the find text a capture keeps.
TEST(ReaderModelLoading, TheItemsAPageIsShownWithComeMadeWithItAndWithItsCapture) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    const auto shownItemsWereMade = [&model] {
        const auto before = model.renderCache()->itemBuildCount();
        model.renderCache()->items(model.mainOnly(), model.search(), true);
        return before == 1 && model.renderCache()->itemBuildCount() == 1;
    };
    const struct {
        const char* name;
        const char* page;
        const char* capture;
        const char* search;
    } cases[] = {
        {"main content", "<main><p>Text</p></main>", "<main><p>Rendered</p></main>", ""},
        {"no main content", "<p>Text</p>", "<p>Rendered</p>", ""},
        {"main content in the capture alone", "<p>Text</p>", "<main><p>Rendered</p></main>", ""},
        {"a find text typed before the capture", "<main><p>Text</p></main>", "<main><p>Rendered</p></main>", "ren"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AbsoluteURL page(std::string("https://example.com/") + std::to_string(&c - cases));
        harness.pages[page] = c.page;
        harness.visit(page);
        ASSERT_TRUE(model.renderCache());
        EXPECT_TRUE(shownItemsWereMade()) << "the HTTP report's items were made on the main loop";
        model.setSearch(c.search);
        harness.deliverCapture(page, c.capture);
        harness.settle();
        ASSERT_EQ(model.snapshot()->provenance.origin, ResponseProvenance::Origin::webKitDOM);
        EXPECT_EQ(model.search(), c.search);
        EXPECT_TRUE(shownItemsWereMade()) << "the capture's items were made on the main loop";
        model.setSearch("");
    }
}

// WebKit takes seconds to start a page's processes on a busy machine: they start while the page is fetched, when a
// capture or the live view follows the report, and not for a report that nothing follows.
TEST(ReaderModelLoading, TheBrowserPreparesItsPageWhileThePageIsFetchedWhenALoadFollows) {
    struct Case {
        const char* name;
        JavaScript javaScript;
        BrowserMode mode;
        int preparations;
    };
    for (const auto& c : {Case{"capture follows", JavaScript::on, BrowserMode::reader, 1},
                          Case{"live view follows", JavaScript::off, BrowserMode::live, 1},
                          Case{"nothing follows", JavaScript::off, BrowserMode::reader, 0}}) {
        ReaderModelHarness harness(c.javaScript);
        harness.model->setBrowserMode(c.mode);
        harness.browser->preparations = 0;
        ASSERT_TRUE(harness.model->load("https://example.com/page")) << c.name;
        EXPECT_EQ(harness.browser->preparations, c.preparations) << c.name;
        EXPECT_TRUE(harness.browser->loads.empty() || c.mode == BrowserMode::live) << c.name;
        // A refused address prepares nothing.
        EXPECT_FALSE(harness.model->load("ftp://example.com/")) << c.name;
        EXPECT_EQ(harness.browser->preparations, c.preparations) << c.name;
    }
}

TEST(ReaderModelLoading, ASupersededLoadIsDroppedEvenWhenItFinishesLater) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    model.load("https://example.com/first");
    model.load("https://example.com/second");
    EXPECT_TRUE(model.loading());
    harness.finishJob(1);  // the second finishes first
    EXPECT_EQ(harness.shownTitle(), "https://example.com/second");
    harness.finishJob(0);  // the first was cancelled: it never inspects, nothing of it lands
    EXPECT_EQ(harness.shownTitle(), "https://example.com/second");
    EXPECT_EQ(harness.inspected, std::vector<AbsoluteURL>{"https://example.com/second"});
    EXPECT_EQ(model.history().entries().size(), 1u);
    EXPECT_FALSE(model.loading());
}

// The first load's job already ran when the second started: its finished result waits on the main loop.
TEST(ReaderModelLoading, AResultAlreadyOnItsWayBackIsDroppedAfterANewLoad) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    model.load("https://example.com/first");
    harness.worker->runJob(0);
    model.load("https://example.com/second");
    harness.scheduler->runPending();
    EXPECT_EQ(model.snapshot(), nullptr);
    EXPECT_TRUE(model.loading()) << "the newer load keeps its loading state";
    harness.settle();
    EXPECT_EQ(harness.shownTitle(), "https://example.com/second");
}

TEST(ReaderModelLoading, AFailureOfTheCurrentLoadShowsItsTextAndKeepsTheReport) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit("https://example.com/good");
    const auto shown = model.snapshot();
    model.selectPane(ReaderPane::links);
    harness.failures["https://example.com/bad"] = "The server could not be reached.";
    model.load("https://example.com/bad");
    model.selectPane(ReaderPane::images);  // a navigation waiting for the failing load
    ASSERT_TRUE(model.reportNavigation());
    harness.settle();
    EXPECT_EQ(model.error(), "The server could not be reached.");
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.hasTask());
    EXPECT_EQ(model.reportNavigation(), std::nullopt);
    EXPECT_EQ(model.navigation().generation(), std::nullopt);
    EXPECT_EQ(model.snapshot(), shown);
    EXPECT_EQ(model.originalSnapshot(), shown);
    EXPECT_EQ(model.history().entries().size(), 1u);
    EXPECT_EQ(model.address(), "https://example.com/bad");
}

TEST(ReaderModelLoading, AFailureOfAnOutdatedLoadShowsNothing) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.failures["https://example.com/bad"] = "The server could not be reached.";
    model.load("https://example.com/bad");
    harness.worker->runJob(0);  // fails, its report waits on the main loop
    model.load("https://example.com/good");
    harness.settle();
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(harness.shownTitle(), "https://example.com/good");
}

// The parser's failures carry only their case; the banner names what the page exceeded.
TEST(ReaderModelLoading, ASourceBeyondTheParserLimitsFailsWithASentenceNamingTheLimit) {
    std::string manyNodes = "<body>";
    for (int i = 0; i <= 100000; ++i) manyNodes += "<b></b>";
    std::string reopened = "<p><b";
    for (int i = 0; i < 3000; ++i) reopened += " a" + std::to_string(i);
    reopened += ">x</p>";
    for (int i = 0; i < 1000; ++i) reopened += "<p>x</p>";
    const struct {
        const char* name;
        std::string source;
        const char* error;
    } cases[] = {
        {"too deep", testing::tooDeepPage(),
         "The page nests HTML elements more than 512 levels deep, the deepest that can be analyzed."},
        {"too many nodes", manyNodes, "The page has more than 100,000 HTML nodes, the most that can be analyzed."},
        {"attribute budget", reopened,
         "The page reopens misnested elements so often that their copied attributes pass the budget for its size: "
         "64 MiB plus 64 bytes for each byte of HTML."},
    };
    for (const auto& c : cases) {
        ReaderModelHarness harness(JavaScript::off);
        harness.replacedSources["https://example.com/page"] = c.source;
        harness.visit("https://example.com/page");
        EXPECT_EQ(harness.model->error(), c.error) << c.name;
        EXPECT_EQ(harness.model->snapshot(), nullptr) << c.name;
    }
    // Too large a source cannot come from a fetch (2 MiB) or a local file (5 MB); its sentence names the bounds.
    EXPECT_EQ(errorDescription(std::make_exception_ptr(HTMLParserFailure(HTMLParserError::documentTooLarge))),
              "The page is too large to analyze: at most 512 MiB of HTML and 4 GiB of text can be indexed.");
    EXPECT_EQ(errorDescription(std::make_exception_ptr(std::runtime_error(""))),
              "The operation could not be completed.");
}

TEST(ReaderModelLoading, StopMakesTheRunningLoadVoid) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    model.load("https://example.com/");
    harness.worker->runJob(0);
    model.stopLoading();
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.hasTask());
    EXPECT_EQ(harness.browser->stops, 2);  // the load's own stop first, then this one
    harness.settle();
    EXPECT_EQ(model.snapshot(), nullptr);
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST(ReaderModelLoading, ReloadInspectsTheOriginalOrTheLivePageAndNeverALocalFile) {
    {
        ReaderModelHarness harness(JavaScript::off);
        harness.model->reload();  // nothing inspected, empty address
        EXPECT_EQ(harness.model->error(), kAddressError);
    }
    {
        ReaderModelHarness harness(JavaScript::off);
        harness.visit("https://example.com/page");
        harness.model->setAddress("typed.example");
        harness.model->reload();
        EXPECT_EQ(harness.inspected.back(), "https://example.com/page");
    }
    {
        ReaderModelHarness harness(JavaScript::off);
        harness.visit("https://example.com/page");
        harness.model->setBrowserMode(BrowserMode::live);
        harness.browser->navigateTo("https://example.com/browsed");
        harness.model->reload();
        harness.settle();
        EXPECT_EQ(harness.inspected.back(), "https://example.com/browsed");
    }
    {
        ReaderModelHarness harness(JavaScript::off);
        auto snapshot = testing::analysedSnapshot(testing::simplePage("Local"), "https://local-file.invalid/",
                                                  ResponseProvenance::Origin::localFixture);
        auto shared = std::make_shared<const PageSnapshot>(snapshot);
        harness.model->applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
        harness.model->reload();
        EXPECT_FALSE(harness.model->loading());
        EXPECT_TRUE(harness.inspected.empty());
    }
}

}  // namespace ReaderModelLoadingTests
} // namespace quiverleaf
