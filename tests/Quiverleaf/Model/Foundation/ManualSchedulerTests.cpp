#include "Quiverleaf/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <string>

namespace quiverleaf {
namespace ManualSchedulerTests {

using namespace std::chrono_literals;

// Every timing test of the model leans on this order: due time first, then posting order; cancelled tasks skip.
TEST(ManualScheduler, RunsDueTasksInOrderAndSkipsCancelled) {
    testing::ManualScheduler scheduler;
    std::string trace;
    scheduler.schedule(2s, [&] { trace += "b"; });
    auto cancelled = scheduler.schedule(1s, [&] { trace += "x"; });
    scheduler.schedule(1s, [&] {
        trace += "a";
        scheduler.post([&] { trace += "p"; });
    });
    scheduler.schedule(3s, [&] { trace += "late"; });
    cancelled.cancel();

    scheduler.advance(2s);
    EXPECT_EQ(trace, "apb");
    EXPECT_EQ(scheduler.now().time_since_epoch(), std::chrono::steady_clock::duration(2s));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

}  // namespace ManualSchedulerTests
} // namespace quiverleaf
