#include "Quiverleaf/Platform/MainLoopScheduler.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quiverleaf {
namespace MainLoopSchedulerTests {

using namespace std::chrono_literals;

// Runs the default main loop until a task quits it; a watchdog ends a loop that would otherwise hang.
class MainLoopSchedulerTest : public ::testing::Test {
protected:
    MainLoopSchedulerTest() : loop_(g_main_loop_new(nullptr, FALSE)) {}
    ~MainLoopSchedulerTest() override { g_main_loop_unref(loop_); }

    bool run(std::chrono::milliseconds watchdog = 5s) {
        bool timedOut = false;
        auto guard = scheduler.schedule(watchdog, [&] {
            timedOut = true;
            quit();
        });
        g_main_loop_run(loop_);
        guard.cancel();
        return !timedOut;
    }
    void quit() { g_main_loop_quit(loop_); }

    MainLoopScheduler scheduler;

private:
    GMainLoop* loop_;
};

TEST_F(MainLoopSchedulerTest, PostFromAnotherThreadRunsOnTheLoopThread) {
    const auto loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::jthread poster([&] {
        scheduler.post([&] {
            ranOn = std::this_thread::get_id();
            quit();
        });
    });
    ASSERT_TRUE(run());
    EXPECT_EQ(ranOn, loopThread);
}

TEST_F(MainLoopSchedulerTest, PostedTasksRunInPostingOrder) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) scheduler.post([&order, i] { order.push_back(i); });
    scheduler.post([&] { quit(); });
    ASSERT_TRUE(run());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Work that would hold a frame back waits for the toolkit's own work at the same time, which a frame's layout is.
TEST_F(MainLoopSchedulerTest, TasksAfterFramesRunAfterTheLoopsOwnWorkDueWithThem) {
    MainLoopScheduler afterFrames(MainLoopScheduler::Turn::afterFrames);
    std::vector<std::string> order;
    afterFrames.post([&] { order.push_back("after frames"); });
    afterFrames.schedule(0ms, [&] { order.push_back("after frames, scheduled"); });
    scheduler.post([&] { order.push_back("as soon as due"); });
    // The priority GDK lays frames out and draws them at.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE + 20, [](gpointer into) {
        static_cast<std::vector<std::string>*>(into)->push_back("a frame");
        return G_SOURCE_REMOVE;
    }, &order, nullptr);
    afterFrames.post([&] { quit(); });
    ASSERT_TRUE(run());
    EXPECT_EQ(order, (std::vector<std::string>{"as soon as due", "a frame", "after frames", "after frames, scheduled"}));
}

TEST_F(MainLoopSchedulerTest, ScheduledTaskWaitsForItsDelay) {
    const auto start = scheduler.now();
    Clock::TimePoint ranAt;
    scheduler.schedule(50ms, [&] {
        ranAt = scheduler.now();
        quit();
    });
    ASSERT_TRUE(run());
    EXPECT_GE(ranAt - start, 50ms);
}

TEST_F(MainLoopSchedulerTest, CancelledTaskNeverRunsAndCancellingTwiceOrLateIsHarmless) {
    bool cancelledRan = false;
    bool keptRan = false;
    auto cancelled = scheduler.schedule(20ms, [&] { cancelledRan = true; });
    auto kept = scheduler.schedule(10ms, [&] { keptRan = true; });
    scheduler.schedule(60ms, [&] { quit(); });
    cancelled.cancel();
    cancelled.cancel();
    ASSERT_TRUE(run());
    kept.cancel();
    EXPECT_FALSE(cancelledRan);
    EXPECT_TRUE(keptRan);
    ScheduledTask{}.cancel();
}

}  // namespace MainLoopSchedulerTests
} // namespace quiverleaf
