#include "Quiverleaf/Views/Report/WebsiteReport.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"

namespace quiverleaf {
namespace WebsiteReportTests {

using namespace std::chrono_literals;
using testing::MemorySettingsStore;
using testing::ReaderModelHarness;
using testing::runMainLoopUntil;
using testing::saveScreenshot;
using testing::waitUntilDrawn;

// A page of ten thousand paragraphs, each its own row of the report.
std::string longPage() {
    std::string html = "<title>Long report</title><main><h1>Long report</h1>";
    for (int i = 0; i < 10000; ++i) html += "<p>Paragraph number " + std::to_string(i) + " of the long page.</p>";
    return html + "<h2>The end</h2><a href=/next>Next</a></main>";
}

std::size_t indexOf(const std::vector<std::string>& ids, const std::string& id) {
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

class WebsiteReportTest : public ::testing::Test {
protected:
    WebsiteReportTest() {
        harness.pages["https://example.com/long"] = longPage();
        harness.visit("https://example.com/long");
        report = std::make_unique<WebsiteReport>(harness.model, scheduler, *harness.dialogs, preferences);
        window.set_default_size(1200, 800);
        window.set_child(*report);
        window.present();
    }
    ~WebsiteReportTest() override { window.close(); }

    // Asks the model for a navigation, as a sidebar click or a revealed block does, and waits until it ends.
    bool navigate(const std::string& target, ReaderPane pane) {
        harness.model->requestReportNavigation(target, pane);
        return runMainLoopUntil([&] { return !harness.model->reportNavigation().has_value(); }, 10s);
    }

    ReaderModelHarness harness;
    MainLoopScheduler scheduler;
    MemorySettingsStore settings;
    ReaderPreferences preferences{settings};
    Gtk::Window window;
    std::unique_ptr<WebsiteReport> report;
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
    runMainLoopUntil([] { return false; }, 200ms);
    saveScreenshot(window, "website-report-links");

    // Scrolling by hand back into the content moves the pane in view with it.
    list.scrollToY(list.rectOfRow(farContent).y);
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return harness.model->viewportSelection().pane() == ReaderPane::content; }, 5s));
}

TEST_F(WebsiteReportTest, AMissingTargetFailsWithTheReportsOwnText) {
    ASSERT_TRUE(waitUntilDrawn(window));
    ASSERT_TRUE(navigate("no-such-row", ReaderPane::content));
    EXPECT_EQ(harness.model->error(), std::string(ReaderReportNavigator::kUnavailableMessage));
}

TEST_F(WebsiteReportTest, ANewFindTextRebuildsTheRowsButKeepsTheSections) {
    ASSERT_TRUE(waitUntilDrawn(window));
    harness.model->setSearch("number 42 ");
    const auto ids = report->rowIDs();
    for (auto pane : kAllReaderPanes) EXPECT_LT(indexOf(ids, std::string(rawValue(pane))), ids.size());
    // The nine section and preview rows, and the one paragraph that holds the text.
    EXPECT_EQ(ids.size(), 10u);
}

}  // namespace WebsiteReportTests
} // namespace quiverleaf
