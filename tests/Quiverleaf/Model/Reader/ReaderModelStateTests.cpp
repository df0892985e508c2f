/*
 * Checks the state a ReaderModel starts with, how it follows the browser in live mode, and how it
 * announces changes to its views. Changes are grouped, and a listener can follow one group's
 * signal or a combined signal that carries the set of groups changed together. Each test builds
 * its own harness, whose fake browser and scheduler let it hold work back until settle(), so the
 * state in between can be examined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelStateTests {

using namespace quiverbed;

using testing::GroupCounter;
using testing::ReaderModelHarness;
using Group = ReaderModel::Group;

// Read through a const reference, as nothing here should need to change the model. An empty
// history has index -1, and the browser has been neither reset nor asked to load.
TEST(ReaderModelState, StartsEmptyInReadingModeWithJavaScriptOn) {
    ReaderModelHarness harness;
    const auto& model = *harness.model;
    EXPECT_EQ(model.address(), "");
    EXPECT_EQ(model.snapshot(), nullptr);
    EXPECT_EQ(model.parsedDocument(), nullptr);
    EXPECT_TRUE(model.history().entries().empty());
    EXPECT_EQ(model.history().index(), -1);
    EXPECT_EQ(model.pane(), ReaderPane::overview);
    EXPECT_EQ(model.viewportSelection().pane(), ReaderPane::overview);
    EXPECT_TRUE(model.mainOnly());
    EXPECT_TRUE(model.javaScriptEnabled());
    EXPECT_EQ(model.browserMode(), BrowserMode::reader);
    EXPECT_FALSE(model.canGoBack());
    EXPECT_FALSE(model.canGoForward());
    EXPECT_FALSE(model.isBusy());
    EXPECT_FALSE(model.hasReaderSnapshot());
    EXPECT_EQ(harness.browser->resets, 0);
    EXPECT_TRUE(harness.browser->loads.empty());
}

TEST(ReaderModelState, CreatedWithJavaScriptOffResetsTheBrowserOnceAndLoadsNothing) {
    // Differs from the default start in one browser call: the reset that goes with switching
    // JavaScript off.
    ReaderModelHarness harness(JavaScript::off);
    EXPECT_FALSE(harness.model->javaScriptEnabled());
    EXPECT_EQ(harness.browser->resets, 1);
    EXPECT_TRUE(harness.browser->loads.empty());
    EXPECT_TRUE(harness.inspected.empty());
}

TEST(ReaderModelState, BusyWhileACaptureIsPreparedThoughNothingLoads) {
    ReaderModelHarness harness;
    harness.visit("https://example.com/");
    // Before settle() the capture has arrived but is still being prepared, so loading() is false
    // while isBusy() has to be true.
    harness.deliverCapture("https://example.com/", testing::simplePage("Rendered"));
    EXPECT_FALSE(harness.model->loading());
    EXPECT_TRUE(harness.model->preparingCapture());
    EXPECT_TRUE(harness.model->isBusy());
    harness.settle();
    EXPECT_FALSE(harness.model->isBusy());
}

TEST(ReaderModelState, LiveModeFollowsTheBrowserAndReadingModeIgnoresIt) {
    ReaderModelHarness harness;
    harness.visit("https://example.com/");
    auto& model = *harness.model;

    // The browser moves by itself here, without the model having asked for it.
    harness.browser->navigateTo("https://example.com/elsewhere");
    EXPECT_EQ(model.address(), "https://example.com/");  // reading mode: the address stays the report's

    model.setBrowserMode(BrowserMode::live);
    // A report has been shown by now, yet live mode does not count it as a reader snapshot.
    EXPECT_FALSE(model.hasReaderSnapshot());
    // The model has visited a single page, so its own history offers no way back; a true
    // canGoBack() can come just from the browser.
    harness.browser->back = true;
    harness.browser->forward = false;
    EXPECT_TRUE(model.canGoBack());
    EXPECT_FALSE(model.canGoForward());
    harness.browser->navigateTo("https://example.com/live");
    EXPECT_EQ(model.address(), "https://example.com/live");
}

TEST(ReaderModelState, BrowserChangesAreAnnouncedAsTheModelsOwn) {
    ReaderModelHarness harness;
    // Listens to the model alone, so the count shows that the browser's change was passed on, and
    // exactly once.
    GroupCounter counter(*harness.model);
    harness.browser->navigateTo("https://example.com/");
    EXPECT_EQ(counter[Group::browser], 1);
}

// Typing in the find field announces the search alone; every assignment announces, also of the same value.
TEST(ReaderModelState, AssignmentsAnnounceOnlyTheirOwnGroupAndAlsoUnchangedValues) {
    ReaderModelHarness harness;
    harness.visit("https://example.com/");
    auto& model = *harness.model;
    GroupCounter counter(model);
    model.setSearch("a");
    // The same value again: the count of 2 below shows that assignments are not compared with the
    // current value first.
    model.setSearch("a");
    EXPECT_EQ(counter[Group::search], 2);
    // Writes the current value back, which still announces the group once.
    model.setMainOnly(model.mainOnly());
    EXPECT_EQ(counter[Group::mainOnly], 1);
    EXPECT_EQ(counter[Group::report], 0);
    EXPECT_EQ(counter[Group::pane], 0);
    EXPECT_EQ(counter[Group::reportNavigation], 0);
}

// A view that follows the report and its filters evaluates it once per page, and never sees the new page with the
// previous page's find text or "Main content only".
TEST(ReaderModelState, ANewPageIsAnnouncedAsOneChangeAfterAllItsFieldsAreSet) {
    struct Case {
        const char* name;
        std::string pageBefore;  // the page shown when the find text is typed
        // Brings the page in and settles, so the arrival is complete when it returns.
        std::function<void(ReaderModelHarness&)> arrive;
        std::string searchAfter;  // the page's own find text, which the capture of the same page keeps
    };
    const Case cases[] = {
        {"a new page", "https://example.com/", [](ReaderModelHarness& harness) {
             harness.visit("https://example.com/second");
         }, ""},
        {"its rendered capture", "https://example.com/",
         [](ReaderModelHarness& harness) {
             harness.deliverCapture("https://example.com/", "<title>Rendered</title><p>Drawn by scripts</p>");
             harness.settle();
         }, "Some text"},
        {"Back", "https://example.com/second",
         [](ReaderModelHarness& harness) {
             harness.model->navigateHistory(-1);
             harness.settle();
         }, ""},
    };
    // The groups such a view would follow, as a mask to test each announcement against.
    const auto followed = ReaderModel::groups({Group::report, Group::search, Group::mainOnly});
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ReaderModelHarness harness;
        harness.visit("https://example.com/");
        // The Back case needs a second history entry to step back from; the other two start on the
        // first page.
        if (testCase.pageBefore != "https://example.com/") harness.visit(testCase.pageBefore);
        auto& model = *harness.model;
        // Values the arriving page has to deal with: a search text that is cleared or kept
        // depending on the case, and a filter switched off by hand.
        model.setSearch("Some text");
        model.setMainOnly(false);
        struct Seen {
            ReaderModel::Groups groups;
            std::string search;
            bool mainOnly;
        };
        std::vector<Seen> seen;
        std::vector<std::string> searchAtReport;
        // Connected after the setup, so just the arrival is recorded. Each entry stores the fields
        // as a listener would read them at that moment, which reveals an announcement made before
        // they were set.
        auto changes = model.signalChanges().connect([&](const ReaderModel::Groups& groups) {
            if ((groups & followed).any()) seen.push_back({groups, model.search(), model.mainOnly()});
        });
        // Listens to the single group's signal as well, since a view connected there must not read
        // the old search text either.
        auto report = model.signal(Group::report).connect([&] { searchAtReport.push_back(model.search()); });
        testCase.arrive(harness);
        // The callbacks hold references to the two vectors, which are destroyed before the
        // harness, so they are disconnected while the vectors still exist.
        changes.disconnect();
        report.disconnect();
        ASSERT_FALSE(seen.empty());
        const auto& last = seen.back();
        // All three groups must come in one announcement; split over several, a view would be
        // evaluated more than once.
        EXPECT_TRUE((last.groups & followed) == followed) << last.groups;
        EXPECT_EQ(last.search, testCase.searchAfter);
        // The expected filter follows the page that arrived: on if it has main content, off if it
        // has none, whatever was set before.
        EXPECT_EQ(last.mainOnly, model.snapshot()->mainContent.has_value());
        EXPECT_EQ(searchAtReport.back(), testCase.searchAfter);
        // A group's enum value is its bit position in the set. Exactly one announcement may
        // contain the report, or the view would evaluate the page twice.
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                [](const Seen& each) { return each.groups.test(static_cast<std::size_t>(Group::report)); }),
                  1);
    }
}

// Unlike the model's own fields, this value is compared first. Of the five calls, just overview to
// links and links to none are changes, which gives 2.
TEST(ReaderModelState, ViewportPaneIsAnnouncedOnlyWhenItChanges) {
    ReaderModelHarness harness;
    auto& model = *harness.model;
    int announced = 0;
    model.viewportSelection().signalPaneChanged().connect([&](std::optional<ReaderPane>) { ++announced; });
    model.setViewportPane(ReaderPane::overview);
    EXPECT_EQ(announced, 0);
    model.setViewportPane(ReaderPane::links);
    model.setViewportPane(ReaderPane::links);
    model.setViewportPane(std::nullopt);
    model.setViewportPane(std::nullopt);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(model.viewportSelection().pane(), std::nullopt);
}

TEST(ReaderModelState, LateResultsOfAClosedWindowAreDropped) {
    ReaderModelHarness harness;
    harness.model->load("https://example.com/");
    // A weak pointer does not keep the model alive. That it has expired after the reset shows that
    // the pending inspection holds no owning reference to the model.
    std::weak_ptr<ReaderModel> weak = harness.model;
    // Has to come before settle(), so that the result arrives when the model is already gone.
    harness.model.reset();
    EXPECT_TRUE(weak.expired());
    harness.settle();  // the inspection finishes and finds no model to hand its result to
    EXPECT_EQ(harness.scheduler->pendingCount(), 0u);
}

}  // namespace ReaderModelStateTests
} // namespace quiverleaf
