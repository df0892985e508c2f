#include "Quiverleaf/Platform/PagePreparation.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Quiverleaf/Support/FakeWebEngine.h"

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
    static constexpr auto kQuiet = 150ms;

    PagePreparationTest()
        : preparation({[this](WebPageVisibility visibility) {
                           made.push_back(std::make_shared<FakeWebPage>(delegate, false, "", visibility));
                           events.push_back({Event::made, visibility, step});
                           return made.back();
                       },
                       [this](WebPage& page) {
                           events.push_back({Event::started, static_cast<FakeWebPage&>(page).visibility, step});
                       }},
                      kLifetime, kQuiet) {}

    // Main-loop steps until the condition holds, or a watchdog's time.
    bool runUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ++step;
            g_main_context_iteration(nullptr, FALSE);
            if (!condition()) g_usleep(500);
        }
        return true;
    }
    bool runUntilEvents(std::size_t count) {
        return runUntil([&] { return events.size() >= count; });
    }
    void runFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            ++step;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
    }

    NoDelegate delegate;
    std::vector<std::shared_ptr<FakeWebPage>> made;
    std::vector<Event> events;
    int step = 0;
    PagePreparation preparation;
};

// Making the page and starting its processes each hold the main thread: neither happens in the step that asked, and
// they are two steps.
TEST_F(PagePreparationTest, APageIsMadeAndStartedInStepsOfTheirOwn) {
    preparation.soon(WebPageVisibility::hidden);
    preparation.soon(WebPageVisibility::hidden);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(preparation.pending());
    ASSERT_TRUE(runUntilEvents(2));
    runFor(50ms);
    ASSERT_EQ(events.size(), 2u) << "two loads asking before it is made get one page";
    EXPECT_EQ(events[0].kind, Event::made);
    EXPECT_EQ(events[1].kind, Event::started);
    EXPECT_EQ(events[1].visibility, WebPageVisibility::hidden);
    EXPECT_GT(events[0].step, 0);
    EXPECT_GT(events[1].step, events[0].step);

    EXPECT_EQ(preparation.take(WebPageVisibility::shown), nullptr) << "a page of the other visibility";
    const auto page = preparation.take(WebPageVisibility::hidden);
    EXPECT_EQ(page, made.front());
    EXPECT_FALSE(preparation.pending());
    EXPECT_FALSE(made.front()->tornDown);
    runFor(kLifetime + 100ms);
    EXPECT_FALSE(made.front()->tornDown) << "a taken page is the load's";
}

// A page taken before its processes started is the load's to start: the preparation starts nothing more.
TEST_F(PagePreparationTest, APageTakenBeforeItStartedIsNotStarted) {
    preparation.soon(WebPageVisibility::shown);
    ASSERT_TRUE(runUntilEvents(1));
    EXPECT_TRUE(preparation.waitingToStart());
    EXPECT_EQ(preparation.take(WebPageVisibility::shown), made.front());
    runFor(50ms);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::made);
}

// A page for a later load waits until the window has been quiet; a load that comes first hurries it.
TEST_F(PagePreparationTest, APageForALaterLoadWaitsForQuiet) {
    preparation.whenQuiet(WebPageVisibility::hidden);
    runFor(kQuiet / 2);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(preparation.pending());
    runFor(kQuiet);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Event::made);

    preparation.drop();
    events.clear();
    preparation.whenQuiet(WebPageVisibility::hidden);
    runFor(kQuiet / 4);
    preparation.soon(WebPageVisibility::hidden);
    runFor(kQuiet / 4);
    ASSERT_EQ(events.size(), 2u) << "made at once when a load asks";
    EXPECT_EQ(events[1].kind, Event::started);

    // One on its way, of either visibility, is not replaced by a guess.
    events.clear();
    preparation.whenQuiet(WebPageVisibility::shown);
    runFor(kQuiet * 2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(preparation.take(WebPageVisibility::shown), nullptr);
    EXPECT_NE(preparation.take(WebPageVisibility::hidden), nullptr);
}

// A load that finds no page made makes its own: the preparation still waiting goes, and makes no second page.
TEST_F(PagePreparationTest, ALoadBeforeThePageIsMadeDropsThePreparation) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "waiting for quiet" : "soon");
        quiet ? preparation.whenQuiet(WebPageVisibility::hidden) : preparation.soon(WebPageVisibility::hidden);
        EXPECT_EQ(preparation.take(WebPageVisibility::hidden), nullptr);
        EXPECT_FALSE(preparation.pending());
        runFor(kQuiet * 2);
        EXPECT_TRUE(events.empty());
    }
}

// A page nobody takes goes after its lifetime, and a page of the other visibility asked for replaces it.
TEST_F(PagePreparationTest, AnUntakenPageGoes) {
    preparation.soon(WebPageVisibility::hidden);
    ASSERT_TRUE(runUntilEvents(2));
    runFor(kLifetime + 100ms);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->tornDown);
    EXPECT_FALSE(preparation.pending());

    preparation.soon(WebPageVisibility::hidden);
    ASSERT_TRUE(runUntil([&] { return made.size() == 2; }));
    preparation.soon(WebPageVisibility::shown);
    EXPECT_TRUE(made[1]->tornDown);
    ASSERT_TRUE(runUntilEvents(5));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2]->visibility, WebPageVisibility::shown);
    EXPECT_EQ(events.back().kind, Event::started);
    EXPECT_EQ(events.back().visibility, WebPageVisibility::shown);
}

} // namespace PagePreparationTests
} // namespace quiverleaf
