/*
 * Pins down how the reader model moves through its history of inspected pages: which entry is
 * current, which entries still have a render, and what comes back on return. A visit adds an
 * entry. In reading mode navigateHistory() either shows a kept render at once and returns nothing,
 * or queues a re-parse, returns a value and moves the index only when the result lands. Entries
 * are capped at thirty and renders at three, listed from least to most recently used, so an
 * expected order depends on the steps before it. Reading places and find texts are kept per entry.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelHistoryTests {

using namespace quiverbed;

using testing::ReaderModelHarness;

// The harness shows a page without content of its own under its URL as title, so shownTitle() can
// be compared with this string directly.
std::string pageURL(int n) { return "https://example.com/" + std::to_string(n); }

// Lists the positions that have a render in ascending order, by asking for each one. cacheOrder()
// lists them by last use instead, so comparing both also shows that order and renders agree.
std::vector<int> cachedPositions(const ReaderModel& model) {
    std::vector<int> positions;
    for (int position = 0; position < static_cast<int>(model.history().entries().size()); ++position) {
        if (model.history().cache(position)) positions.push_back(position);
    }
    return positions;
}

TEST(ReaderModelHistory, KeepsTheRendersOfTheThreeMostRecentlyUsedPositions) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    for (int n = 0; n < 3; ++n) harness.visit(pageURL(n));
    EXPECT_EQ(model.history().entries().size(), 3u);
    EXPECT_EQ(model.history().index(), 2);
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{0, 1, 2}));

    // The fourth page needs a slot, and position 0 is the least recently used, so {0, 1, 2}
    // becomes {1, 2, 3}.
    harness.visit(pageURL(3));
    EXPECT_EQ(cachedPositions(model), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{1, 2, 3}));

    // Back to a kept render: at once, no re-parse.
    EXPECT_EQ(model.navigateHistory(-1), std::nullopt);
    EXPECT_EQ(model.history().index(), 2);
    // Showing a kept render counts as use: position 2 moves to the end, and {1, 2, 3} becomes {1,
    // 3, 2}. Position 1 would now be the next to go.
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(harness.worker->pendingCount(), 0u);
    EXPECT_EQ(harness.shownTitle(), pageURL(2));
    EXPECT_EQ(model.originalSnapshot(), model.history().entries()[2]);
    EXPECT_EQ(model.renderCache(), model.history().cache(2));
}

// Freeing a large page's render takes tens of milliseconds; the main loop only hands it to the worker.
TEST(ReaderModelHistory, AnEvictedRenderIsFreedOnTheWorker) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    for (int n = 0; n < 3; ++n) harness.visit(pageURL(n));
    // A weak pointer watches the render without keeping it alive.
    std::weak_ptr<ReaderRenderCache> evicted = model.history().cache(0);
    // Loaded step by step instead of through visit(), so the test can look between the eviction
    // and the freeing.
    model.load(pageURL(3));
    harness.finishJob(0);  // the inspection's result is applied on the main loop
    EXPECT_EQ(model.history().cache(0), nullptr);
    // The history no longer has the render, but the queued job still holds it. Were the last owner
    // released on the main loop, it would be gone already.
    EXPECT_FALSE(evicted.expired());
    EXPECT_EQ(harness.worker->pendingCount(), 1u);
    harness.worker->runAll();
    EXPECT_TRUE(evicted.expired());
}

TEST(ReaderModelHistory, AStepToAPositionWithoutARenderReparsesAndCountsFromThePendingPosition) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    for (int n = 0; n < 5; ++n) harness.visit(pageURL(n));  // renders kept for 2, 3, 4
    // Both steps use kept renders and reorder them: {2, 3, 4} becomes {2, 4, 3} and then {4, 3,
    // 2}.
    model.navigateHistory(-1);
    model.navigateHistory(-1);
    EXPECT_EQ(model.history().index(), 2);

    // A returned value means that a re-parse was queued, since position 1 has no render.
    ASSERT_TRUE(model.navigateHistory(-1));
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.history().pendingIndex(), 1);
    EXPECT_EQ(model.history().index(), 2);
    EXPECT_EQ(harness.shownTitle(), pageURL(2)) << "the previous report stays until the re-parse is done";
    // Counted from the pending position 1, which still has position 0 before it.
    EXPECT_TRUE(model.canGoBack());

    // A second Back meanwhile steps from the pending position and replaces the first re-parse.
    ASSERT_TRUE(model.navigateHistory(-1));
    EXPECT_EQ(model.history().pendingIndex(), 0);
    // Pending position 0 is the first entry, although the page on screen is still that of position
    // 2.
    EXPECT_FALSE(model.canGoBack());
    EXPECT_TRUE(model.canGoForward());
    // Job 1 is the second re-parse; job 0, the replaced one, is left in the queue for the settle()
    // below.
    harness.finishJob(1);
    EXPECT_EQ(model.history().index(), 0);
    EXPECT_EQ(model.history().pendingIndex(), std::nullopt);
    EXPECT_EQ(harness.shownTitle(), pageURL(0));
    EXPECT_FALSE(model.loading());
    harness.settle();  // the first re-parse was cancelled and lands nowhere
    EXPECT_EQ(model.history().index(), 0);
    // Landing on 0 added a render and pushed out the least recently used one: {4, 3, 2} became {3,
    // 2, 0}. Position 1 is missing because its re-parse was never applied.
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{3, 2, 0}));
    ASSERT_NE(model.parsedDocument(), nullptr);
    EXPECT_EQ(model.renderCache()->sharedSnapshot(), model.history().entries()[0]) << "the re-parse shares the entry's snapshot";
}

TEST(ReaderModelHistory, BackAndForwardAcrossThirtyOneInspectedPages) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    for (int n = 0; n < 31; ++n) harness.visit(pageURL(n));
    // The 31st visit exceeds the limit by one, so the first page is dropped and everything moves
    // down. From here on position p holds page p + 1.
    ASSERT_EQ(model.history().entries().size(), ReaderHistory::kMaximumEntries);
    EXPECT_EQ(model.history().index(), 29);
    EXPECT_EQ(model.history().entries().front()->provenance.finalURL, pageURL(1)) << "the oldest page was dropped";
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{27, 28, 29}));
    EXPECT_EQ(model.history().cache(29)->snapshot().provenance.finalURL, pageURL(30));

    // All the way back: the first two steps use kept renders, the rest are parsed again.
    for (int position = 28; position >= 0; --position) {
        // Read before the step, because the step itself changes which renders are kept.
        const bool kept = model.history().cache(position) != nullptr;
        const auto task = model.navigateHistory(-1);
        EXPECT_EQ(task.has_value(), !kept) << position;
        harness.settle();
        EXPECT_EQ(model.history().index(), position);
        EXPECT_EQ(harness.shownTitle(), pageURL(position + 1));
        EXPECT_LE(model.history().cacheOrder().size(), ReaderHistory::kMaximumCaches);
        ASSERT_NE(model.parsedDocument(), nullptr);
        // Compares addresses, not contents: keeping one copy of the source per entry matters with
        // thirty pages in memory.
        EXPECT_EQ(model.parsedDocument()->source.pointer(), model.snapshot()->source.pointer())
            << "a document parsed again shares the entry's source; " << position;
    }
    EXPECT_FALSE(model.canGoBack());
    // At the first entry a step back is refused and leaves the order below as it was.
    EXPECT_EQ(model.navigateHistory(-1), std::nullopt);
    // The renders left are those of the last three positions shown on the way back.
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{2, 1, 0}));

    // And forward again to the newest.
    for (int position = 1; position < 30; ++position) {
        model.navigateHistory(+1);
        harness.settle();
        EXPECT_EQ(harness.shownTitle(), pageURL(position + 1));
    }
    EXPECT_FALSE(model.canGoForward());
    // The count equals that of the visits, so none of the steps back and forward inspected a page.
    EXPECT_EQ(harness.inspected.size(), 31u) << "history steps parse again, they never inspect";
}

TEST(ReaderModelHistory, ADroppedOldestEntryTakesItsRenderAlongAndShiftsTheOthers) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    // Thirty visits just fill the history without dropping anything; the renders are those of 27,
    // 28 and 29.
    for (int n = 0; n < 30; ++n) harness.visit(pageURL(n));
    // Make position 0 recently used, so its render is kept when the 31st page comes.
    model.navigateHistory(-29);
    harness.settle();
    model.navigateHistory(+29);
    harness.settle();
    // Going to position 0 re-parsed it and pushed out 27, giving {28, 29, 0}. Returning to 29
    // moved that one to the end.
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{28, 0, 29}));
    // The new page drops entry 0 and its render, which leaves 28 and 29. They shift down to 27 and
    // 28, and the new render takes 29.
    harness.visit(pageURL(30));
    // The dropped page's render went with it, so no other render had to make room for the new one.
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{27, 28, 29}));
    EXPECT_EQ(model.history().cache(27)->snapshot().provenance.finalURL, pageURL(28));
    EXPECT_EQ(model.history().cache(28)->snapshot().provenance.finalURL, pageURL(29));
    EXPECT_EQ(model.history().cache(29)->snapshot().provenance.finalURL, pageURL(30));
}

TEST(ReaderModelHistory, ANewPageDropsTheForwardEntriesAndTheirRenders) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    for (int n = 0; n < 4; ++n) harness.visit(pageURL(n));
    model.navigateHistory(-1);
    model.navigateHistory(-1);
    // Four visits left renders for {1, 2, 3}, and the two steps back reordered them to {3, 2, 1}.
    EXPECT_EQ(model.history().index(), 1);
    harness.visit("https://example.com/new");
    ASSERT_EQ(model.history().entries().size(), 3u);
    EXPECT_EQ(model.history().entries()[2]->provenance.finalURL, "https://example.com/new");
    EXPECT_EQ(model.history().index(), 2);
    // Entries 2 and 3 went with their renders, leaving only that of position 1. The new page takes
    // position 2, so an old render must not turn up under the reused number.
    EXPECT_EQ(model.history().cacheOrder(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(model.canGoForward());
}

// The place a report view would give: it names the page shown, and its offset says when it was asked.
struct PlaceOfTheShownPage {
    explicit PlaceOfTheShownPage(ReaderModel& model) : model(model) {
        // The callback captures this object's address, so the object must stay where it was made
        // for as long as it is registered.
        model.setReportPlaceSource([this]() -> std::optional<ReportPlace> {
            if (!this->model.snapshot()) return std::nullopt;
            return ReportPlace{this->model.snapshot()->provenance.finalURL, moment};
        });
    }
    // Unregisters the callback before the object is gone. Declaring the object after the harness
    // makes sure it is destroyed first, while the model still exists.
    ~PlaceOfTheShownPage() { model.setReportPlaceSource(nullptr); }
    // Every place remembered belongs to the entry of its page.
    void expectEachPlaceWithItsEntry() const {
        // Places run parallel to the entries, so the lengths must match before one index is used
        // for both.
        ASSERT_EQ(model.history().places().size(), model.history().entries().size());
        for (std::size_t position = 0; position < model.history().entries().size(); ++position) {
            const auto& place = model.history().places()[position];
            // An entry that was not left yet has no place, which is allowed; only a place under
            // the wrong entry fails.
            if (place) {
                EXPECT_EQ(place->topRowID, model.history().entries()[position]->provenance.finalURL) << position;
            }
        }
    }
    ReaderModel& model;
    // Set by the test before an action and reported as the offset, so a remembered place shows at
    // which moment it was taken.
    double moment = 0;
};

TEST(ReaderModelHistory, EachEntryKeepsWhereTheReaderLeftItAndBackAndForwardReturnThere) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    PlaceOfTheShownPage places(model);
    harness.visit(pageURL(0));
    EXPECT_EQ(model.reportArrival().returningTo, std::nullopt) << "a new page returns nowhere";
    places.moment = 1;
    harness.visit(pageURL(1));
    // Page 0 was left by the second visit, while moment was 1.
    EXPECT_EQ(model.history().places()[0], (ReportPlace{pageURL(0), 1}));
    EXPECT_EQ(model.history().places()[1], std::nullopt) << "not left yet";
    EXPECT_EQ(model.reportArrival().returningTo, std::nullopt);
    // Kept to show further down that returning to the same page yields a different arrival.
    const auto arrivalOfOne = model.reportArrival().presentation;

    places.moment = 2;
    model.navigateHistory(-1);
    EXPECT_EQ(model.reportArrival().page, pageURL(0));
    EXPECT_EQ(model.reportArrival().returningTo, (ReportPlace{pageURL(0), 1}));
    EXPECT_EQ(model.history().places()[1], (ReportPlace{pageURL(1), 2}));
    places.moment = 3;
    model.navigateHistory(+1);
    EXPECT_EQ(model.reportArrival().returningTo, (ReportPlace{pageURL(1), 2}));
    EXPECT_NE(model.reportArrival().presentation, arrivalOfOne) << "every step is a new arrival";
    // Leaving page 0 a second time replaces its earlier place, so the offset goes from 1 to 3.
    EXPECT_EQ(model.history().places()[0], (ReportPlace{pageURL(0), 3}));

    // A step that parses again takes the place when the page is left, not when the step was asked for.
    for (int n = 2; n < 5; ++n) harness.visit(pageURL(n));
    // Two steps back over kept renders lead from position 4 to 2. The renders left are 4, 3 and 2,
    // so the next step has to parse again.
    model.navigateHistory(-1);
    model.navigateHistory(-1);
    ASSERT_EQ(model.history().index(), 2);
    places.moment = 4;
    ASSERT_TRUE(model.navigateHistory(-1));
    places.moment = 5;  // the reader scrolls on in the page still shown
    harness.settle();
    EXPECT_EQ(model.history().index(), 1);
    // The offset is 5 and not 4: the place was read when the re-parse landed and page 2 was really
    // left.
    EXPECT_EQ(model.history().places()[2], (ReportPlace{pageURL(2), 5}));
    // Page 1 was last left at moment 3, when page 2 was visited, and gets that place back.
    EXPECT_EQ(model.reportArrival().returningTo, (ReportPlace{pageURL(1), 3}));

    // A new page drops the forward entries' places with them.
    harness.visit("https://example.com/new");
    ASSERT_EQ(model.history().entries().size(), 3u);
    // The visit left page 1 while moment was still 5, replacing its offset of 3.
    EXPECT_EQ(model.history().places()[1], (ReportPlace{pageURL(1), 5}));
    EXPECT_EQ(model.history().places()[2], std::nullopt);
    places.expectEachPlaceWithItsEntry();

    // Dropping the oldest entries shifts the places down with them.
    for (int n = 5; n < 40; ++n) harness.visit(pageURL(n));
    ASSERT_EQ(model.history().entries().size(), ReaderHistory::kMaximumEntries);
    places.expectEachPlaceWithItsEntry();
    // The three entries plus 35 visits make 38, eight over the limit. Pages 0, 1, new and 5 to 9
    // are dropped, so page 10 comes first.
    EXPECT_EQ(model.history().places()[0]->topRowID, pageURL(10));
    model.navigateHistory(-29);
    harness.settle();
    EXPECT_EQ(model.reportArrival().returningTo, (ReportPlace{pageURL(10), 5}));
}

// The find text belongs to the entry it was typed in: a new page starts without one, Back and Forward bring back the
// one each entry was left with, in the find bar.
TEST(ReaderModelHistory, EachEntryKeepsItsFindTextAndBackAndForwardBringItBack) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit(pageURL(0));
    model.showFind();
    model.setSearch("tomato");
    // Leaving the page stores its find text with the entry, and the new page starts empty.
    harness.visit(pageURL(1));
    EXPECT_EQ(model.search(), "");
    model.setSearch("soil");
    harness.visit(pageURL(2));
    model.setFinding(false);  // the find bar closed on the newest page, its find text with it
    model.setSearch("");

    struct Step {
        int by;
        const char* search;
    };
    // From position 2 the steps lead to 1, 0, 2 and 0 again. The last two show that an empty text
    // is restored as well and that a stored one survives repeated returns.
    const Step steps[] = {{-1, "soil"}, {-1, "tomato"}, {+2, ""}, {-2, "tomato"}};
    for (const auto& step : steps) {
        model.navigateHistory(step.by);
        harness.settle();
        EXPECT_EQ(model.search(), step.search) << "at " << model.history().index();
        // An empty string ends at its first character, so the find bar is only checked where there
        // is a text to show.
        if (*step.search) { EXPECT_TRUE(model.finding()) << "a find text in force shows in the find bar"; }
    }
}

TEST(ReaderModelHistory, WithoutAReportNoPlaceIsRemembered) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit(pageURL(0));
    harness.visit(pageURL(1));
    model.navigateHistory(-1);
    // Both entries have a slot, but without a place source the slots stay empty.
    EXPECT_EQ(model.history().places(), (std::vector<std::optional<ReportPlace>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(model.reportArrival().returningTo, std::nullopt);
}

TEST(ReaderModelHistory, StepsOutOfRangeChangeNothingNotEvenARunningLoad) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit(pageURL(0));
    // Left unfinished on purpose. With one entry in the history, both steps below lead out of
    // range and must not cancel this load.
    model.load(pageURL(1));
    EXPECT_EQ(model.navigateHistory(-1), std::nullopt);
    EXPECT_EQ(model.navigateHistory(+1), std::nullopt);
    EXPECT_TRUE(model.loading());
    harness.settle();
    EXPECT_EQ(harness.shownTitle(), pageURL(1));
}

TEST(ReaderModelHistory, AHistoryStepStopsARunningLoad) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit(pageURL(0));
    harness.visit(pageURL(1));
    model.load(pageURL(2));
    model.navigateHistory(-1);
    harness.settle();
    EXPECT_EQ(harness.shownTitle(), pageURL(0));
    // The stopped load would have added a third entry had its result still been applied.
    EXPECT_EQ(model.history().entries().size(), 2u);
}

TEST(ReaderModelHistory, ASourceThatNoLongerParsesIsShownWithoutItsDocument) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    // Enters the history directly, past the load's own parse.
    auto snapshot = testing::analysedSnapshot(testing::simplePage("Deep"), "https://example.com/deep");
    // Only the source is swapped for one nested too deeply to parse; the analysis already made
    // from the simple page stays in the snapshot.
    snapshot.source = SourceCapture::fromHTML(testing::tooDeepPage());
    auto shared = std::make_shared<const PageSnapshot>(snapshot);
    model.applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
    // Three visits take all three render slots, so position 0 has lost its render and returning
    // there has to parse the source again.
    for (int n = 0; n < 3; ++n) harness.visit(pageURL(n));
    ASSERT_TRUE(model.navigateHistory(-3));
    harness.settle();
    EXPECT_EQ(model.history().index(), 0);
    EXPECT_EQ(model.snapshot()->provenance.finalURL, "https://example.com/deep");
    // The report comes from the stored snapshot and can still be shown. Only the parsed document
    // is missing, and that does not count as an error.
    EXPECT_EQ(model.parsedDocument(), nullptr);
    EXPECT_EQ(model.error(), std::nullopt);
}

TEST(ReaderModelHistory, InLiveModeTheBrowserStepsWhereItCan) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    harness.visit(pageURL(0));
    harness.visit(pageURL(1));
    model.setBrowserMode(BrowserMode::live);
    // The fake browser now reports that it can go both ways.
    harness.browser->back = true;
    harness.browser->forward = true;
    model.navigateHistory(-1);
    model.navigateHistory(+1);
    EXPECT_EQ(harness.browser->backSteps, 1);
    EXPECT_EQ(harness.browser->forwardSteps, 1);
    // The steps went to the browser alone: the report's own position has not moved.
    EXPECT_EQ(model.history().index(), 1);
}

TEST(ReaderModelHistory, StepsBetweenLocalAndHTTPEntriesKeepJavaScriptOffAndCaptureHTTPPagesWhenOn) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    harness.visit(pageURL(0));
    auto local = testing::analysedSnapshot(testing::simplePage("Local"), "https://local-file.invalid/",
                                           ResponseProvenance::Origin::localFixture);
    auto shared = std::make_shared<const PageSnapshot>(local);
    // Enters the local page as the newest entry without going through a file, as an import's
    // result would.
    model.applyInspection(shared, std::make_shared<ReaderRenderCache>(shared, std::nullopt));
    EXPECT_FALSE(model.javaScriptEnabled());

    auto loadsBefore = harness.browser->loads.size();
    model.navigateHistory(-1);  // an HTTP entry: JavaScript stays off, no capture
    EXPECT_FALSE(model.javaScriptEnabled());
    EXPECT_EQ(harness.browser->loads.size(), loadsBefore);

    model.setJavaScriptEnabled(true);
    // Counted again after the switch, so that only loads caused by the next step matter.
    loadsBefore = harness.browser->loads.size();
    model.navigateHistory(+1);  // the local entry turns it off again
    EXPECT_FALSE(model.javaScriptEnabled());
    EXPECT_EQ(harness.browser->loads.size(), loadsBefore);

    model.setJavaScriptEnabled(true);
    model.navigateHistory(-1);  // an HTTP entry with JavaScript on: shown, then captured again
    // The report of the entry is shown straight away and does not wait for the new capture.
    EXPECT_EQ(harness.shownTitle(), pageURL(0));
    EXPECT_EQ(harness.browser->loads.back(), (testing::FakeReaderBrowser::Load{pageURL(0), true, true, "utf-8"}));
}

// A reload reads the page the current entry shows again: its result takes that entry's place, render and all, so
// Back still leads to the page before; only a page browsed on to in the live view is a new step.
TEST(ReaderModelHistory, AReloadReplacesTheCurrentEntryInsteadOfAddingOne) {
    struct Case {
        const char* name;
        std::function<void(ReaderModelHarness&)> before;  // after pages 0, 1 and 2 were visited
        int reloads;
        std::vector<std::string> expectedTitles;  // the history's entries after the reloads, by their pages' titles
        int expectedIndex;
    };
    // Where the browser is still on the entry's page, the number of entries stays at three. Only
    // the last case, with the browser moved on to page 9, adds a fourth and moves the index to 3.
    const std::vector<Case> cases{
        {"once", {}, 1, {pageURL(0), pageURL(1), "2 read again"}, 2},
        {"twice", {}, 2, {pageURL(0), pageURL(1), "2 read again"}, 2},
        {"after Back, the forward entry kept", [](auto& harness) { harness.model->navigateHistory(-1); }, 1,
         {pageURL(0), "1 read again", pageURL(2)}, 1},
        {"in live mode, on the entry's page",
         [](auto& harness) {
             harness.model->setBrowserMode(BrowserMode::live);
             harness.settle();
         },
         1, {pageURL(0), pageURL(1), "2 read again"}, 2},
        {"in live mode, browsed on to another page",
         [](auto& harness) {
             harness.model->setBrowserMode(BrowserMode::live);
             harness.browser->navigateTo(pageURL(9));
         },
         1, {pageURL(0), pageURL(1), pageURL(2), "9 read again"}, 3},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ReaderModelHarness harness(JavaScript::off);
        auto& model = *harness.model;
        for (int n = 0; n < 3; ++n) harness.visit(pageURL(n));
        // The first two cases leave this function empty, and calling an empty std::function would
        // throw.
        if (testCase.before) testCase.before(harness);
        harness.settle();
        const int reloaded = model.history().index();
        // Taken before the reload, since the position will hold another render afterwards. Being
        // weak, it does not keep the old one alive.
        std::weak_ptr<ReaderRenderCache> replacedRender = model.history().cache(reloaded);
        // New content is registered only after the visits, so a title ending in "read again" marks
        // an entry that came from a reload. Pages 1, 2 and 9 are those the cases can reload.
        for (const int n : {1, 2, 9}) harness.pages[pageURL(n)] = testing::simplePage(std::to_string(n) + " read again");
        for (int reload = 0; reload < testCase.reloads; ++reload) {
            model.reload();
            harness.settle();
        }

        std::vector<std::string> titles;
        // Titles are compared rather than URLs, because a page read again keeps its URL and would
        // look unchanged.
        for (const auto& entry : model.history().entries()) {
            for (const auto& metadata : entry->metadata) {
                if (metadata.kind == MetadataOccurrence::Kind::title) titles.push_back(metadata.value);
            }
        }
        EXPECT_EQ(titles, testCase.expectedTitles);
        EXPECT_EQ(model.history().index(), testCase.expectedIndex);
        // What is shown and what the history holds for the position must be the same render, not
        // one each.
        EXPECT_EQ(model.renderCache(), model.history().cache(testCase.expectedIndex));
        // With four titles the reload added an entry instead of replacing one, so the old render
        // may still be kept.
        EXPECT_TRUE(replacedRender.expired() || testCase.expectedTitles.size() == 4u)
            << "the render of the page read again goes with the entry it showed";
        EXPECT_LE(model.history().cacheOrder().size(), ReaderHistory::kMaximumCaches);

        // Back leads to the entry before the one reloaded.
        model.navigateHistory(-1);
        harness.settle();
        // In the twice case this shows that the second reload replaced the entry too: one step
        // back from 2 leads to 1, not to an earlier reading of the same page.
        EXPECT_EQ(model.history().index(), testCase.expectedIndex - 1);
    }
}

}  // namespace ReaderModelHistoryTests
} // namespace quiverleaf
