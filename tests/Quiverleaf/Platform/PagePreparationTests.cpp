#include "Quiverleaf/Platform/PagePreparation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Quiverleaf/Support/FakeWebEngine.h"
#include "Quiverleaf/Support/ManualScheduler.h"

namespace quiverleaf {
namespace PagePreparationTests {

using namespace std::chrono_literals;
using testing::FakeWebPage;

// Prepared pages have no delegate yet; the fake page wants one it never calls here.
class NoDelegate final : public WebPageDelegate {
public:
    bool decideNavigationAction(WebPage&, const WebNavigationAction&) override { return false; }
    void decideNavigationResponse(WebPage&, const WebNavigationResponse&, const std::function<void(bool)>&) override {}
    void requestNewWindow(WebPage&, const quiverbed::AbsoluteURL&) override {}
    void didStartProvisionalNavigation(WebPage&, WebNavigation) override {}
    void didCommitNavigation(WebPage&, WebNavigation) override {}
    void didFinishNavigation(WebPage&, WebNavigation) override {}
    void didFailNavigation(WebPage&, WebNavigation, const WebLoadError&) override {}
    void webContentProcessDidTerminate(WebPage&) override {}
};

// What the preparation did, and in which main-loop step.
struct Event {
    enum Kind { made, started } kind;
    WebPageVisibility visibility;
    int step;
    bool operator==(const Event&) const = default;
};

class PagePreparationTest : public ::testing::Test {
protected:
    static constexpr auto kLifetime = 400ms;
    static constexpr auto kDelayForLater = 150ms;

    PagePreparationTest()
        : preparation({[this](WebPageVisibility visibility) {
                           made.push_back(std::make_shared<FakeWebPage>(delegate, false, "", visibility));
                           events.push_back({Event::made, visibility, step});
                           return made.back();
                       },
                       [this](WebPage& page) {
                           events.push_back({Event::started, static_cast<FakeWebPage&>(page).visibility, step});
                       }},
                      scheduler, kLifetime, kDelayForLater) {}

    // Steps, a task each, until none is due.
    void runSteps() {
        while (scheduler.runNextDue()) ++step;
    }
    // Virtual time passes, running what falls due.
    void runFor(std::chrono::milliseconds time) { scheduler.advance(time); }

    NoDelegate delegate;
    std::vector<std::shared_ptr<FakeWebPage>> made;
    std::vector<Event> events;
    int step = 0;
    testing::ManualScheduler scheduler;
    PagePreparation preparation;
};

// Making the page and starting its processes each hold the main thread: neither happens in the step that asked, and
// they are two steps.
TEST_F(PagePreparationTest, APageIsMadeAndStartedInStepsOfTheirOwn) {
    preparation.soon(WebPageVisibility::hidden);
    preparation.soon(WebPageVisibility::hidden);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(preparation.pending());
    runSteps();
    ASSERT_EQ(events.size(), 2u) << "two loads asking before it is made get one page";
    EXPECT_EQ(events[0].kind, Event::made);
    EXPECT_EQ(events[1].kind, Event::started);
    EXPECT_EQ(events[1].visibility, WebPageVisibility::hidden);
    EXPECT_GT(events[1].step, events[0].step);

    EXPECT_EQ(preparation.take(WebPageVisibility::shown), nullptr) << "a page of the other visibility";
    const auto page = preparation.take(WebPageVisibility::hidden);
    EXPECT_EQ(page, made.front());
    EXPECT_FALSE(preparation.pending());
    EXPECT_FALSE(made.front()->tornDown);
    runFor(kLifetime * 2);
    EXPECT_FALSE(made.front()->tornDown) << "a taken page is the load's";
}

// A page taken before its processes started is the load's to start: the preparation starts nothing more.
TEST_F(PagePreparationTest, APageTakenBeforeItStartedIsNotStarted) {
    preparation.soon(WebPageVisibility::shown);
    ASSERT_TRUE(scheduler.runNextDue());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(preparation.waitingToStart());
    EXPECT_EQ(preparation.take(WebPageVisibility::shown), made.front());
    runFor(kLifetime * 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::made);
}

// A page for a later load waits its delay; a load that comes first hurries it.
TEST_F(PagePreparationTest, APageForALaterLoadWaitsItsDelay) {
    preparation.later(WebPageVisibility::hidden);
    runFor(kDelayForLater - 1ms);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(preparation.pending());
    runFor(1ms);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Event::made);

    preparation.drop();
    events.clear();
    preparation.later(WebPageVisibility::hidden);
    runFor(kDelayForLater / 4);
    preparation.soon(WebPageVisibility::hidden);
    runSteps();
    ASSERT_EQ(events.size(), 2u) << "made at once when a load asks";
    EXPECT_EQ(events[1].kind, Event::started);

    // One on its way, of either visibility, is not replaced by a guess.
    events.clear();
    preparation.later(WebPageVisibility::shown);
    runFor(kDelayForLater * 2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(preparation.take(WebPageVisibility::shown), nullptr);
    EXPECT_NE(preparation.take(WebPageVisibility::hidden), nullptr);
}

// A load that finds no page made makes its own: the preparation still waiting goes, and makes no second page.
TEST_F(PagePreparationTest, ALoadBeforeThePageIsMadeDropsThePreparation) {
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "for later" : "soon");
        later ? preparation.later(WebPageVisibility::hidden) : preparation.soon(WebPageVisibility::hidden);
        EXPECT_EQ(preparation.take(WebPageVisibility::hidden), nullptr);
        EXPECT_FALSE(preparation.pending());
        runFor(kDelayForLater * 2);
        EXPECT_TRUE(events.empty());
    }
}

// A page nobody takes goes after its lifetime, and a page of the other visibility asked for replaces it.
TEST_F(PagePreparationTest, AnUntakenPageGoesAtTheEndOfItsLifetime) {
    preparation.soon(WebPageVisibility::hidden);
    runSteps();
    ASSERT_EQ(events.size(), 2u);
    runFor(kLifetime - 1ms);
    EXPECT_FALSE(made[0]->tornDown);
    EXPECT_TRUE(preparation.pending());
    runFor(1ms);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->tornDown);
    EXPECT_FALSE(preparation.pending());

    preparation.soon(WebPageVisibility::hidden);
    ASSERT_TRUE(scheduler.runNextDue());
    ASSERT_EQ(made.size(), 2u);
    preparation.soon(WebPageVisibility::shown);
    EXPECT_TRUE(made[1]->tornDown);
    runSteps();
    ASSERT_EQ(events.size(), 5u);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2]->visibility, WebPageVisibility::shown);
    EXPECT_EQ(events.back().kind, Event::started);
    EXPECT_EQ(events.back().visibility, WebPageVisibility::shown);
}

} // namespace PagePreparationTests
} // namespace quiverleaf
