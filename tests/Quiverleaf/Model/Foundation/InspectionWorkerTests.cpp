#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Quiverleaf/Model/Foundation/InspectionWorker.h"

namespace quiverleaf {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;

// Jobs that hold their thread until the test opens the gate, and a record of which ran.
class Gate {
public:
    std::function<void()> job(std::string name) {
        return [this, name] {
            std::unique_lock lock(mutex_);
            started_.push_back(name);
            changed_.notify_all();
            changed_.wait_for(lock, kPatience, [this] { return open_; });
        };
    }
    bool waitForStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return started_.size() >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started_;
    bool open_ = false;
};

// A window's lane runs two jobs at once; of those handed in meanwhile only the newest runs.
TEST(InspectionWorker, ANewerJobReplacesTheOneWaitingInItsLane) {
    Gate gate;
    {
        InspectionWorker worker;
        auto lane = worker.lane();
        lane->run(gate.job("first"));
        ASSERT_TRUE(gate.waitForStarted(1));
        lane->run(gate.job("second"));
        ASSERT_TRUE(gate.waitForStarted(2));
        for (const auto* name : {"third", "fourth", "fifth"}) lane->run(gate.job(name));
        gate.open();
        ASSERT_TRUE(gate.waitForStarted(3));
        EXPECT_EQ(worker.mostRunningAtOnce(), InspectionWorker::kRunningPerLane);
        EXPECT_EQ(worker.threadCount(), InspectionWorker::kRunningPerLane);
    }
    EXPECT_EQ(gate.started(), (std::vector<std::string>{"first", "second", "fifth"}));
}

// Windows share the process's threads: beyond the bound a window's job waits for a thread, then runs.
TEST(InspectionWorker, TheProcessRunsAtMostItsBoundAtOnce) {
    Gate gate;
    constexpr int kThreads = 3;
    InspectionWorker worker(kThreads);
    std::vector<std::shared_ptr<BackgroundWorker>> lanes;
    for (int window = 0; window < 5; ++window) {
        lanes.push_back(worker.lane());
        lanes.back()->run(gate.job("window " + std::to_string(window)));
    }
    ASSERT_TRUE(gate.waitForStarted(kThreads));
    EXPECT_EQ(gate.started().size(), static_cast<std::size_t>(kThreads));
    gate.open();
    EXPECT_TRUE(gate.waitForStarted(5));
    EXPECT_EQ(worker.mostRunningAtOnce(), kThreads);
    EXPECT_EQ(worker.threadCount(), kThreads);
}

// Jobs handed in faster than a new thread starts count on that thread: a window's quick loads start no more
// threads than its lane runs at once.
TEST(InspectionWorker, JobsHandedInBeforeAThreadStartsCountOnIt) {
    // Declared before the worker, which waits for the jobs that use them.
    std::mutex mutex;
    std::condition_variable done;
    int ran = 0;
    InspectionWorker worker;
    auto lane = worker.lane();
    for (int load = 0; load < 5; ++load) {
        lane->run([&] {
            std::lock_guard lock(mutex);
            ++ran;
            done.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, kPatience, [&] { return ran > 0; }));
    }
    EXPECT_LE(worker.threadCount(), InspectionWorker::kRunningPerLane);
}

// An idle thread takes one window's job; another window's job handed in before it wakes gets a thread too,
// rather than waiting for the first job to end.
TEST(InspectionWorker, AnIdleThreadTakesOneJobAndAnotherStartsForTheNext) {
    Gate gate;  // outlives the worker, which waits for the jobs that use it
    InspectionWorker worker;
    std::vector<std::shared_ptr<BackgroundWorker>> lanes = {worker.lane(), worker.lane(), worker.lane()};
    std::atomic<bool> warmedUp = false;
    lanes[0]->run([&] { warmedUp = true; });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!(warmedUp && worker.idleThreadCount() == 1) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(worker.idleThreadCount(), 1) << "the thread is back at its wait";
    ASSERT_EQ(worker.threadCount(), 1);
    lanes[1]->run(gate.job("window 1"));
    lanes[2]->run(gate.job("window 2"));
    EXPECT_TRUE(gate.waitForStarted(2));
    gate.open();
    EXPECT_EQ(worker.threadCount(), 2);
}

// A lane kept by a window that outlives the worker drops what it is given.
TEST(InspectionWorker, ALaneOutlivingItsWorkerRunsNothing) {
    std::shared_ptr<BackgroundWorker> lane;
    { lane = InspectionWorker().lane(); }
    bool ran = false;
    lane->run([&] { ran = true; });
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quiverleaf
