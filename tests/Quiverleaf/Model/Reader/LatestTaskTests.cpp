/*
 * Checks which started work may still deliver its result. A ticket taken after start stays current
 * until a later start, a cancel or a stop requested through the returned source; finish ends
 * running() without outdating the ticket.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Reader/LatestTask.h"

namespace quiverleaf {
namespace {

TEST(LatestTask, OnlyTheLatestStartedWorkCounts) {
    LatestTask task;
    auto first = task.start();
    const auto firstTicket = task.ticket();
    EXPECT_TRUE(task.running());
    EXPECT_TRUE(task.isCurrent(firstTicket));

    auto second = task.start();
    const auto secondTicket = task.ticket();
    EXPECT_TRUE(first.stop_requested()) << "starting stops the work before";
    EXPECT_FALSE(task.isCurrent(firstTicket));
    EXPECT_TRUE(task.isCurrent(secondTicket));

    task.finish();
    EXPECT_FALSE(task.running());
    EXPECT_FALSE(second.stop_requested());
    EXPECT_TRUE(task.isCurrent(secondTicket)) << "finishing keeps the generation";

    task.cancel();
    EXPECT_FALSE(task.isCurrent(secondTicket)) << "a result coming back after a cancel is refused";
}

TEST(LatestTask, AStopAskedByItsStarterRefusesTheResult) {
    LatestTask task;
    auto source = task.start();
    const auto ticket = task.ticket();
    source.request_stop();
    EXPECT_FALSE(task.isCurrent(ticket));
}

TEST(LatestTask, EndingStopsTheWorkStillRunning) {
    // Declared outside the block because copies of a stop source share one state: it still shows
    // the stop once the task is destroyed.
    std::stop_source source;
    {
        LatestTask task;
        source = task.start();
    }
    EXPECT_TRUE(source.stop_requested());
}

} // namespace
} // namespace quiverleaf
