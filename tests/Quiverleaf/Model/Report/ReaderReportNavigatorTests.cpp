/*
 * Drives ReaderReportNavigator through scrolling a report list to a requested anchor and reporting
 * which pane is in view. A test puts a request on the fake host, passes it on with update, then
 * turns the fake main loop; the navigator answers by scrolling the fake list and calling the host
 * back with a finish or a visible pane. Time and layout move only when a test moves them, so
 * deadlines and late layouts can be tested exactly. The scroll spy tests at the end run without a
 * request and look at the reported pane alone.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/ReaderReportNavigator.h"
#include "Quiverleaf/Model/Report/FakeReportListGeometry.h"
#include "Quiverleaf/Model/Report/FakeReportNavigationHost.h"
#include "Quiverleaf/Model/Report/MainLoopTurns.h"

namespace quiverleaf {
namespace ReaderReportNavigatorTests {

using namespace std::chrono_literals;
using testing::FakeReportListGeometry;
using testing::FakeReportNavigationHost;
using testing::MainLoopTurns;
using Kind = ContentBlock::Kind;

ReaderContentItem blockItem(std::string id, Kind kind, std::initializer_list<std::int64_t> path) {
    ContentBlock block;
    block.id = std::move(id);
    block.kind = std::move(kind);
    block.evidence = EvidenceReference::dom("n", quiverbed::ChildPath(path));
    return ReaderContentItem::block(std::move(block), 0);
}

// Overview 0, previews 1, Content 2, p0 … p19 at 3 … 22 with a table "t" in place of p10 (row 13) that holds the
// item "cell", Outline 23, Links 24, Images 25, Schema 26, Access 27, What to improve 28 and its end 29.
constexpr std::size_t kTableRow = 13;
// Three leading rows, 20 content rows and seven closing rows. The list heights must match the
// index in number, since the navigator does nothing while the two disagree.
constexpr std::size_t kRowCount = 30;

ReaderReportAnchorIndex reportAnchors() {
    std::vector<ReaderContentItem> items;
    for (std::int64_t i = 0; i < 20; ++i) {
        if (i == 10)
            items.push_back(blockItem("t", Kind{Kind::Table{}}, {i}));
        else
            items.push_back(blockItem("p" + std::to_string(i), Kind{Kind::Paragraph{}}, {i}));
    }
    // The nested item goes into the full list only. In items it would get a row of its own and
    // would no longer be reached through the table; its path {10, 0, 1} begins with the table's
    // {10}.
    auto all = items;
    all.push_back(blockItem("cell", Kind{Kind::Paragraph{}}, {10, 0, 1}));
    return ReaderReportAnchorIndex(ReportRows::rows(items, {}, {}, {}), all);
}

// Rows 100 points high. The What to improve pane's end row is drawn empty: the list ends where its section row does.
std::vector<double> uniformRows() {
    std::vector<double> heights(kRowCount, 100);
    heights.back() = 0;
    return heights;
}

// The table row 400 points high, in a viewport 300 points high.
std::vector<double> rowHeights() {
    auto heights = uniformRows();
    // Rows after the table start 300 points lower than their number suggests: p18 in row 21 is at
    // 2,400 and Outline in row 23 at 2,600. The list is 3,200 points high in all.
    heights[kTableRow] = 400;
    return heights;
}

// Holds a navigator attached to a fake list and loop but not yet updated, so a test can arrange
// geometry and request first. Calling update then hands over whatever the host has pending at that
// moment.
class ReaderReportNavigatorTest : public ::testing::Test {
protected:
    ReaderReportNavigatorTest() {
        host->report = reportID;
        list.setRowIDs(anchors.rowIDs);
        navigator->attach(list);
    }

    void update() { navigator->update(host, reportID, anchors, host->pending); }
    // Takes only ids that the index knows, since the optional is dereferenced unchecked.
    double rowTop(const std::string& id) const { return list.rectOfRow(*anchors.rowOf(id)).minY(); }
    // The furthest the list can scroll: 3,200 less the viewport of 300 gives 2,900.
    double lowestTop() const { return list.contentHeight() - 300; }

    // An empty failure stands for a navigation that ended without a message, whether it arrived or
    // the user took over. The count is checked first, so a second finish for one request fails
    // here too. The reported id must be that of the report shown now.
    void expectOneFinish(const ReaderReportNavigationRequest& request, std::optional<std::string_view> failure) {
        ASSERT_EQ(host->finishes.size(), 1u);
        EXPECT_EQ(host->finishes[0].request, request);
        EXPECT_EQ(host->finishes[0].reportID, reportID);
        EXPECT_EQ(host->finishes[0].failure, failure ? std::optional<std::string>(*failure) : std::nullopt);
    }

    // Members are built in this order and destroyed in reverse. The navigator comes last because
    // it is created from the loop, and so it also goes before the list and loop it works with.
    MainLoopTurns loop;
    UUID reportID = UUID::random();
    std::shared_ptr<FakeReportNavigationHost> host = std::make_shared<FakeReportNavigationHost>();
    ReaderReportAnchorIndex anchors = reportAnchors();
    FakeReportListGeometry list{rowHeights(), 300};
    std::shared_ptr<ReaderReportNavigator> navigator = ReaderReportNavigator::create(loop);
};

TEST_F(ReaderReportNavigatorTest, SucceedsAfterTwoAttemptsWithTheSameGeometry) {
    // The list already stands at the target, so no scroll is needed and the turns count settled
    // attempts only.
    list.setTop(rowTop("Outline"));
    const auto request = host->request("Outline", ReaderPane::outline);
    update();
    loop.turn();
    EXPECT_TRUE(host->finishes.empty()) << "one settled attempt is not yet success";
    loop.turn();
    expectOneFinish(request, std::nullopt);
    EXPECT_EQ(list.scrolls(), 0);
    EXPECT_FALSE(host->pending);
    ASSERT_FALSE(host->visiblePanes.empty()) << "the pane in view is reported right after success";
    EXPECT_EQ(host->visiblePanes.back().pane, ReaderPane::outline);
}

struct LandingCase {
    const char* name;
    std::string target;
    ReaderPane pane;
    bool virtualised;  // only rows in view are realised
};

// Covers targets below and above the starting position, with and without rows that exist only
// while in view. All three rows start at or above 2,900, so each can reach the top.
TEST_F(ReaderReportNavigatorTest, LandsTheTargetAtTheTop) {
    for (const auto& c : std::vector<LandingCase>{
             {"section row, every row realised", "Outline", ReaderPane::outline, false},
             {"content row realised only once scrolled into view", "p18", ReaderPane::content, true},
             {"row above the viewport", "Overview", ReaderPane::overview, true},
         }) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the cases, and expectOneFinish counts every finish recorded
        // since the last clear.
        host->finishes.clear();
        // Overview is row 0, so the list has to start further down for the target to lie above the
        // viewport.
        list.setTop(c.target == "Overview" ? 1500 : 0);
        list.setAllRealised(!c.virtualised);
        list.realiseVisibleRows(c.virtualised);
        const auto request = host->request(c.target, c.pane);
        update();
        ASSERT_TRUE(loop.runUntilIdle());
        expectOneFinish(request, std::nullopt);
        EXPECT_EQ(list.top(), rowTop(c.target));
    }
}

// With no row realised, the navigator can only bring the row's estimated place into view. p18
// spans 2,400 to 2,500, so the list stops at 2,200 with the row at the bottom edge. Only the later
// attempt, with the row realised, moves it to 2,400 and finishes.
TEST_F(ReaderReportNavigatorTest, WaitsWithoutSpinningForARowThatIsNotRealised) {
    list.setAllRealised(false);
    const auto request = host->request("p18", ReaderPane::content);
    update();
    ASSERT_TRUE(loop.runUntilIdle()) << "a scroll that changed nothing is not repeated";
    EXPECT_EQ(list.top(), rowTop("p18") + 100 - 300) << "the row is in view";
    EXPECT_TRUE(host->finishes.empty());

    // The row's widget appears and announces its layout.
    list.setRealised(*anchors.rowOf("p18"), true);
    navigator->scheduleAttempt();
    ASSERT_TRUE(loop.runUntilIdle());
    expectOneFinish(request, std::nullopt);
    EXPECT_EQ(list.top(), rowTop("p18"));
}

TEST_F(ReaderReportNavigatorTest, DeadlineEndsANavigationThatNeverSettles) {
    list.setAllRealised(false);
    const auto request = host->request("p18", ReaderPane::content);
    update();
    // The two steps put the deadline between 4.9 and 5.1 seconds after the request. The row is
    // never realised, so nothing else can end the navigation.
    loop.advance(4900ms);
    EXPECT_TRUE(host->finishes.empty());
    loop.advance(200ms);
    expectOneFinish(request, ReaderReportNavigator::kDeadlineMessage);
}

// An anchor that the index lacks cannot turn up through waiting, so the request fails in the first
// turn without a scroll. Running past five seconds shows that no second finish follows.
TEST_F(ReaderReportNavigatorTest, MissingTargetFailsAtOnce) {
    const auto request = host->request("no-such-block", ReaderPane::content);
    update();
    loop.turn();
    expectOneFinish(request, ReaderReportNavigator::kUnavailableMessage);
    EXPECT_EQ(list.scrolls(), 0);
    loop.advance(6s);
    EXPECT_EQ(host->finishes.size(), 1u) << "the deadline ends with the request";
}

// Access starts at 3,000 but the list stops at 2,900. The navigator accepts the row fully in view
// at the end as arrival, where waiting for it to reach the top would run into the deadline.
TEST_F(ReaderReportNavigatorTest, TargetNearTheEndSettlesWhollyVisibleAtTheEnd) {
    const auto request = host->request("Access", ReaderPane::access);
    update();
    ASSERT_TRUE(loop.runUntilIdle());
    expectOneFinish(request, std::nullopt);
    EXPECT_EQ(list.top(), lowestTop());
    EXPECT_LT(lowestTop(), rowTop("Access")) << "the row cannot reach the top";
    EXPECT_EQ(host->visiblePanes.back().pane, ReaderPane::access) << "the pane gone to, though the list ends in view";
}

// Schema 2,900, Access 3,000 and What to improve 3,100 to the end at 3,200: at the end of the list the reading line
// lies on Schema's row and the end names What to improve, yet the pane gone to is the pane in view until the list
// scrolls away from where the navigation left it.
TEST_F(ReaderReportNavigatorTest, ThePaneGoneToStaysInViewUntilTheListScrolls) {
    // Asks for one fresh attempt and returns the pane it reports. Earlier reports are cleared
    // first, so an old one cannot pass for the answer.
    const auto paneInView = [&] {
        host->visiblePanes.clear();
        navigator->scheduleAttempt();
        loop.runUntilIdle();
        return host->visiblePanes.empty() ? std::nullopt : std::optional(host->visiblePanes.back().pane);
    };
    for (const auto pane : {ReaderPane::schema, ReaderPane::access, ReaderPane::improvements}) {
        SCOPED_TRACE(rawValue(pane));
        // Back to the start, so that each pane is reached by a real navigation and not from where
        // the last case left the list.
        list.setTop(0);
        host->request(std::string(rawValue(pane)), pane);
        update();
        ASSERT_TRUE(loop.runUntilIdle());
        EXPECT_EQ(list.top(), lowestTop());
        EXPECT_EQ(host->visiblePanes.back().pane, pane);
        EXPECT_EQ(paneInView(), pane) << "a later layout keeps it";

        // No request is pending here, so the input has nothing to end; only a changed position may
        // release the pane gone to.
        navigator->userPointerOrScroll();
        EXPECT_EQ(paneInView(), pane) << "a click that scrolls nothing keeps it";

        // At 2,850 the reading line is 60 points lower, at 2,910, which lies on Schema's row from
        // 2,900 to 3,000.
        list.setTop(lowestTop() - 50);
        EXPECT_EQ(paneInView(), ReaderPane::schema) << "scrolled up: the row under the reading line";
        // The position is the same as after the navigation, but the scroll in between has released
        // the pane, so the rule for the end of the list applies.
        list.setTop(lowestTop());
        EXPECT_EQ(paneInView(), ReaderPane::improvements) << "scrolled back to the end: the last pane";
    }

    host->request("Access", ReaderPane::access);
    update();
    ASSERT_TRUE(loop.runUntilIdle());
    // The position and the index stay as they were and only the report id changes, which is enough
    // to drop the pane gone to.
    reportID = UUID::random();
    host->report = reportID;
    update();
    EXPECT_EQ(paneInView(), ReaderPane::improvements) << "another report at the same place";
}

TEST_F(ReaderReportNavigatorTest, NestedAnchorInATableRowComesToTheTop) {
    // The item starts 250 points into the table row, which starts at 1,300. The expected top is
    // thus 1,550, not the top of the row.
    list.addAnchor(kTableRow, "cell", 250, 40);
    const auto request = host->request("cell", ReaderPane::content);
    update();
    ASSERT_TRUE(loop.runUntilIdle());
    expectOneFinish(request, std::nullopt);
    EXPECT_EQ(list.top(), rowTop("t") + 250);
}

// The row builds its nested items in the frames after it comes into view; looking again on every turn of the main
// loop would keep those frames from coming.
TEST_F(ReaderReportNavigatorTest, NestedAnchorNotYetLaidOutIsLookedForAfterTheListsNextLayout) {
    const auto request = host->request("cell", ReaderPane::content);
    update();
    // Several turns are given so that a navigator that kept posting attempts would still have work
    // queued afterwards.
    for (int i = 0; i < 5; ++i) loop.turn();
    EXPECT_FALSE(loop.hasPostedWork()) << "waits for the list";
    EXPECT_TRUE(host->finishes.empty());

    list.addAnchor(kTableRow, "cell", 250, 40);
    // As the list does after each layout.
    navigator->scheduleAttempt();
    ASSERT_TRUE(loop.runUntilIdle());
    expectOneFinish(request, std::nullopt);
    EXPECT_EQ(list.top(), rowTop("t") + 250);
}

// A long table builds its items only around the view: the navigator goes where the row expects the item, and
// settles where the item turns out to be once built.
TEST_F(ReaderReportNavigatorTest, NestedAnchorBuiltOnlyInViewIsSoughtWhereItsRowExpectsIt) {
    // The table still starts at 1,300, since only rows after it move. The item is expected 3,000
    // points into the row but is built at 3,150.
    list.setRowHeight(kTableRow, 5000);
    list.addUnbuiltAnchor(kTableRow, "cell", 3000, 3150, 40);
    const auto request = host->request("cell", ReaderPane::content);
    update();
    // Scrolled to where the row expects it, the navigator waits for the list's next layout.
    ASSERT_TRUE(loop.runUntilIdle());
    EXPECT_TRUE(host->finishes.empty());
    // Together with the next check this wants the whole expected span, 4,300 to 4,340, inside the
    // viewport: the top must lie between 4,040 and 4,300. The exact place is left open, as only
    // the built item fixes it.
    EXPECT_LE(list.top(), rowTop("t") + 3000);
    EXPECT_GE(list.top() + 300, rowTop("t") + 3000 + 40);
    navigator->scheduleAttempt();
    ASSERT_TRUE(loop.runUntilIdle());
    expectOneFinish(request, std::nullopt);
    // The final top is 1,300 + 3,150 = 4,450, taken from the built position and not from the
    // estimate.
    EXPECT_EQ(list.top(), rowTop("t") + 3150);
}

// ends tells whether the input takes over from the navigation; if not, the request must stay
// pending.
struct InputCase {
    const char* name;
    std::function<void(ReaderReportNavigator&)> input;
    bool ends;
};

// The user's own scrolling wins over a running navigation, and the request finishes without a
// message because nothing went wrong. Keys outside the navigation set leave it alone.
TEST_F(ReaderReportNavigatorTest, UserInputEndsAPendingRequestWithoutFailure) {
    const std::vector<InputCase> cases = {
        {"pointer or scroll", [](auto& n) { n.userPointerOrScroll(); }, true},
        {"home", [](auto& n) { n.userKey(ReportNavigationKey::home); }, true},
        {"page up", [](auto& n) { n.userKey(ReportNavigationKey::pageUp); }, true},
        {"end", [](auto& n) { n.userKey(ReportNavigationKey::end); }, true},
        {"page down", [](auto& n) { n.userKey(ReportNavigationKey::pageDown); }, true},
        {"left", [](auto& n) { n.userKey(ReportNavigationKey::left); }, true},
        {"right", [](auto& n) { n.userKey(ReportNavigationKey::right); }, true},
        {"down", [](auto& n) { n.userKey(ReportNavigationKey::down); }, true},
        {"up", [](auto& n) { n.userKey(ReportNavigationKey::up); }, true},
        {"any other key", [](auto& n) { n.userKey(ReportNavigationKey::other); }, false},
    };
    // Keeps p18 from being reached, so the request is still pending when the input arrives.
    list.setAllRealised(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->finishes.clear();
        const auto request = host->request("p18", ReaderPane::content);
        update();
        loop.runUntilIdle();
        c.input(*navigator);
        if (c.ends) {
            expectOneFinish(request, std::nullopt);
            // Goes past the five seconds in which the deadline would have ended the request a
            // second time.
            loop.advance(6s);
            EXPECT_EQ(host->finishes.size(), 1u) << "no deadline after the user took over";
        } else {
            EXPECT_TRUE(host->finishes.empty());
        }
    }
}

// The update carries no request, so neither input may produce a finish for the host.
TEST_F(ReaderReportNavigatorTest, InputWithoutARequestChangesNothing) {
    update();
    navigator->userPointerOrScroll();
    navigator->userKey(ReportNavigationKey::down);
    EXPECT_TRUE(host->finishes.empty());
}

// The first request starts at 0 and would run out at 5 seconds, the second starts at 3 and runs
// out at 8. Nothing has ended at 6 seconds, and at 8.1 the only finish belongs to the second.
TEST_F(ReaderReportNavigatorTest, NewRequestReplacesThePendingOne) {
    list.setAllRealised(false);
    host->request("p18", ReaderPane::content);
    update();
    loop.advance(3s);
    const auto second = host->request("p19", ReaderPane::content);
    update();
    loop.advance(3s);
    EXPECT_TRUE(host->finishes.empty()) << "the first request's deadline went with it";
    loop.advance(2100ms);
    expectOneFinish(second, ReaderReportNavigator::kDeadlineMessage);
}

// A request is carried out only when its report id matches the report the navigator was updated
// with. Until then it neither scrolls nor runs against the deadline, as the six idle seconds show.
TEST_F(ReaderReportNavigatorTest, RequestsForNoOrAnotherReportWaitUntilStamped) {
    for (const auto& stamp : std::vector<std::optional<UUID>>{std::nullopt, UUID::random()}) {
        SCOPED_TRACE(stamp ? "another report" : "not stamped");
        host->finishes.clear();
        list.setTop(0);
        const auto waiting = ReaderReportNavigationRequest{UUID::random(), "Outline", ReaderPane::outline, stamp};
        host->pending = waiting;
        update();
        loop.advance(6s);
        EXPECT_TRUE(host->finishes.empty());
        EXPECT_EQ(list.top(), 0) << "nothing scrolled";

        // The same request with the right stamp, handed over by a second update, now lands. Its
        // time starts here, since it does not fail despite the wait before.
        host->pending = waiting.withReportID(reportID);
        update();
        loop.advance(6s);
        expectOneFinish(waiting.withReportID(reportID), std::nullopt);
        EXPECT_EQ(list.top(), rowTop("Outline"));
    }
}

// A new stamp keeps the request's id, so the navigator goes on with the same navigation. The
// deadline still counts from the first update: 3 + 2.1 seconds passes five, whereas a restarted
// one would last until 8.
TEST_F(ReaderReportNavigatorTest, RestampingForANewReportKeepsTheDeadline) {
    list.setAllRealised(false);
    const auto request = host->request("p18", ReaderPane::content);
    update();
    loop.advance(3s);
    reportID = UUID::random();
    host->report = reportID;
    host->pending = request.withReportID(reportID);
    update();
    loop.advance(2100ms);
    expectOneFinish(request.withReportID(reportID), ReaderReportNavigator::kDeadlineMessage);
}

TEST_F(ReaderReportNavigatorTest, RequestDroppedByTheModelEndsSilently) {
    list.setAllRealised(false);
    host->request("p18", ReaderPane::content);
    update();
    loop.runUntilIdle();
    // The scrolls made so far are kept for comparison, because the first attempts may already have
    // moved the list towards p18.
    const int scrolls = list.scrolls();
    // The request is removed on the host without a new update, so the navigator has to notice it
    // during its next attempt. All rows are realised as well, so that it could land if it still
    // tried.
    host->pending.reset();
    list.setAllRealised(true);
    navigator->scheduleAttempt();
    loop.advance(6s);
    EXPECT_TRUE(host->finishes.empty());
    EXPECT_EQ(list.scrolls(), scrolls);

    navigator->scheduleAttempt();
    loop.turn();
    EXPECT_FALSE(host->visiblePanes.empty()) << "idle again: the pane in view is reported";
}

TEST_F(ReaderReportNavigatorTest, NothingHappensWhileTheReportIsNotCurrent) {
    host->request("Outline", ReaderPane::outline);
    update();
    // The host now names another report than the navigator was updated with. Attempts must leave
    // the list alone and report no pane, since both would concern a report no longer shown.
    host->report = UUID::random();
    loop.advance(1s);
    EXPECT_EQ(list.scrolls(), 0);
    EXPECT_TRUE(host->visiblePanes.empty());
    EXPECT_TRUE(host->finishes.empty());
}

TEST_F(ReaderReportNavigatorTest, NothingHappensUntilTheListHasCaughtUp) {
    // The index has 30 rows and the list 29, as when the list has not yet taken over a new report.
    // A row number from the index could then point at the wrong row.
    list.setRowCount(kRowCount - 1);
    host->request("Outline", ReaderPane::outline);
    update();
    loop.advance(1s);
    EXPECT_EQ(list.scrolls(), 0);
    EXPECT_TRUE(host->finishes.empty());
}

TEST_F(ReaderReportNavigatorTest, DetachingLeavesTheRequestPending) {
    list.setAllRealised(false);
    host->request("p18", ReaderPane::content);
    update();
    // Disconnecting stops the deadline too, and the request stays with the host instead of being
    // finished as a failure.
    navigator->disconnect();
    loop.advance(6s);
    EXPECT_TRUE(host->finishes.empty());
    EXPECT_TRUE(host->pending);
}

// The update and the five calls ask for an attempt each, yet a single turn yields a single report.
TEST_F(ReaderReportNavigatorTest, AttemptsCoalesceIntoOnePerTurn) {
    update();
    for (int i = 0; i < 5; ++i) navigator->scheduleAttempt();
    loop.turn();
    EXPECT_EQ(host->visiblePanes.size(), 1u);
}

// Choosing a pane updates the navigator with a request alone: it keeps the report's own index rather than a copy of
// every row id and anchor of the page, and still lands the target.
TEST_F(ReaderReportNavigatorTest, ARequestAloneKeepsTheReportsOwnIndex) {
    const auto shared = std::make_shared<const ReaderReportAnchorIndex>(anchors);
    // The first update has no request and gives the navigator the index; the second passes the
    // same pointer with a request, as choosing a pane does.
    navigator->update(host, reportID, shared, host->pending);
    loop.turn();
    const auto request = host->request("Outline", ReaderPane::outline);
    navigator->update(host, reportID, shared, host->pending);
    // One reference is the test's and the other the navigator's. A copied index would leave the
    // count at 1.
    EXPECT_EQ(shared.use_count(), 2) << "the navigator holds the index itself, not a copy";
    ASSERT_TRUE(loop.runUntilIdle());
    expectOneFinish(request, std::nullopt);
    EXPECT_EQ(list.top(), rowTop("Outline"));
}

// --- The pane in view -------------------------------------------------------------------------------------------

struct SpyCase {
    const char* name;
    double viewportHeight;
    double top;
    std::optional<ReaderPane> expected;
};

// A report of uniform 100-point rows, 2,900 points in all: the Outline section row starts at 2,300 and the last
// row, What to improve, at 2,800.
TEST(ReaderReportScrollSpy, PaneUnderTheReadingLine) {
    // The reading line lies a fifth of the viewport below the top, at most 80 points. At 300
    // points high that is 60: 2,241 + 60 = 2,301 reaches Outline at 2,300, and 2,239 + 60 = 2,299
    // does not. At 600 points a fifth would be 120, but the cap gives 2,181 + 80 = 2,261, still
    // Content. A top of 2,600 shows the end at 2,900, so the last pane wins, while 2,590 + 60 =
    // 2,650 is on Schema's row.
    const std::vector<SpyCase> cases = {
        {"reading line 60 below the top reaches the Outline row", 300, 2241, ReaderPane::outline},
        {"reading line 60 below the top just misses it", 300, 2239, ReaderPane::content},
        {"reading line 80 below the top (capped) reaches it", 600, 2221, ReaderPane::outline},
        {"not 20 % of a tall viewport", 600, 2181, ReaderPane::content},
        {"no row begins above the line: the first visible row", 300, -100, ReaderPane::overview},
        {"at the end the last pane wins", 300, 2600, ReaderPane::improvements},
        {"near but not at the end", 300, 2590, ReaderPane::schema},
        {"an empty viewport reports nothing", 0, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainLoopTurns loop;
        auto host = std::make_shared<FakeReportNavigationHost>();
        const auto report = UUID::random();
        host->report = report;
        const auto anchors = reportAnchors();
        FakeReportListGeometry list(uniformRows(), c.viewportHeight);
        list.setTop(c.top);
        auto navigator = ReaderReportNavigator::create(loop);
        navigator->attach(list);
        navigator->update(host, report, anchors, std::nullopt);
        loop.runUntilIdle();
        if (c.expected) {
            // Exactly one report is expected, so a settled list does not announce its pane over
            // and over.
            ASSERT_EQ(host->visiblePanes.size(), 1u);
            EXPECT_EQ(host->visiblePanes[0], (FakeReportNavigationHost::VisiblePane{*c.expected, report}));
        } else {
            EXPECT_TRUE(host->visiblePanes.empty());
        }
    }
}

TEST(ReaderReportScrollSpy, ListAtItsStartIsNeverAtItsEnd) {
    MainLoopTurns loop;
    auto host = std::make_shared<FakeReportNavigationHost>();
    const auto report = UUID::random();
    host->report = report;
    // Without content rows, three leading rows and seven from Outline to the end row remain. At 30
    // points each they fill the viewport exactly, so the list is at its start and its end at once.
    const ReaderReportAnchorIndex anchors(ReportRows::rows({}, {}, {}, {}), {});
    // Nine rows of 30 points fit a 300-point viewport; the reading line at 60 is on the Content row.
    FakeReportListGeometry list(std::vector<double>(anchors.rowIDs.size(), 30), 300);
    auto navigator = ReaderReportNavigator::create(loop);
    navigator->attach(list);
    navigator->update(host, report, anchors, std::nullopt);
    loop.runUntilIdle();
    ASSERT_EQ(host->visiblePanes.size(), 1u);
    // The start takes precedence: the rule for the end would have named What to improve. Content
    // begins at 60, right on the reading line, and a row that begins on the line counts as
    // reached.
    EXPECT_EQ(host->visiblePanes[0].pane, ReaderPane::content);
}

}  // namespace ReaderReportNavigatorTests
} // namespace quiverleaf
