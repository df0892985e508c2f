// The navigator working for the real reader model: the model's request is carried out and cleared, and the pane
// in view reaches the model's viewport selection.
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/ReaderReportNavigator.h"
#include "Quiverleaf/Model/Report/FakeReportListGeometry.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelReportNavigationTests {

using testing::FakeReportListGeometry;
using testing::ReaderModelHarness;

// Runs the navigator against the model from the harness instead of a fake host, with only the list
// geometry faked. The first half follows a pane request until it is cleared, the second an idle
// scroll.
TEST(ReaderModelReportNavigation, PaneRequestIsCarriedOutAndPaneInViewFollows) {
    ReaderModelHarness harness;
    harness.pages["https://example.com/a"] =
        "<main><h1>Title</h1><h2>Part</h2><p>Text <a href=/x>one</a> <a href=/y>two</a></p>"
        "<img src=a.png alt=A></main>";
    harness.visit("https://example.com/a");
    auto& model = *harness.model;
    // Asserted, not expected, because the cache is dereferenced on the next line.
    ASSERT_TRUE(model.renderCache());
    const auto report = model.renderCache()->id();
    EXPECT_EQ(model.currentReportID(), report);

    const auto& snapshot = *model.snapshot();
    // The rows take the model's own filter and search state, and the index below takes the same
    // state, so both describe one report.
    const auto rows = ReportRows::rows(
        ReportRows::contentItems(model.renderCache().get(), snapshot, model.parsedDocument(), model.mainOnly(),
                                 model.search()),
        ReportRows::filteredHeadings(snapshot, model.search()),
        ReportRows::linkGroups(snapshot, model.search()),
        ReportRows::filteredImages(snapshot, model.search()));
    const ReaderReportAnchorIndex anchors(rows, *model.renderCache()->items(model.mainOnly(), model.search(), false));
    // Every row is 100 points high in a 300-point viewport. The sections after Links leave enough
    // height below it for its row to reach the top.
    FakeReportListGeometry list(std::vector<double>(rows.size(), 100), 300);
    auto navigator = ReaderReportNavigator::create(*harness.scheduler);
    navigator->attach(list);

    model.selectPane(ReaderPane::links);
    ASSERT_TRUE(model.reportNavigation());
    // The request has to be made before this call, since the navigator is handed the request as it
    // stands now.
    navigator->update(harness.model, report, anchors, model.reportNavigation());
    harness.scheduler->runPending();
    EXPECT_FALSE(model.reportNavigation());
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_EQ(list.top(), list.rectOfRow(*anchors.rowOf("Links")).minY());
    EXPECT_EQ(model.viewportSelection().pane(), ReaderPane::links);

    // The request is empty by now, so the navigator is idle. Scrolling to 0 leaves the place where
    // the navigation ended, and the next attempt reports the pane found there.
    navigator->update(harness.model, report, anchors, model.reportNavigation());
    list.scrollToY(0);
    navigator->scheduleAttempt();
    harness.scheduler->runPending();
    EXPECT_EQ(model.viewportSelection().pane(), ReaderPane::overview);
    EXPECT_EQ(model.pane(), ReaderPane::links) << "the selected pane stays";
}

}  // namespace ReaderModelReportNavigationTests
} // namespace quiverleaf
