#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace {

using namespace std::chrono_literals;

using quiverbed::testing::kPatience;
using quiverbed::testing::waitUntil;

// Jobs that hold their thread until the test opens the gate, and a record of which ran.
class Gate {
public:
    std::function<void()> job(std::string name) {
        return [this, name] {
            std::unique_lock lock(mutex_);
            started_.push_back(name);
            changed_.notify_all();
            changed_.wait_for(lock, kPatience, [this] { return open_; });
            finished_.push_back(name);
            changed_.notify_all();
        };
    }
    bool waitForStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return started_.size() >= count; });
    }
    bool waitForFinished(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return finished_.size() >= count; });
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
    std::vector<std::string> finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started_;
    std::vector<std::string> finished_;
    bool open_ = false;
};

// Tells when a job is dropped without running: it goes with the job's captures.
struct DropSignal {
    explicit DropSignal(std::promise<void>& dropped) : dropped(&dropped) {}
    DropSignal(const DropSignal&) = delete;
    ~DropSignal() { dropped->set_value(); }
    std::promise<void>* dropped;
};

std::function<void()> jobSignallingItsDrop(std::promise<void>& dropped, std::atomic<bool>& ran) {
    return [signal = std::make_shared<DropSignal>(dropped), &ran] { ran = true; };
}

TEST(WorkerPool, NoThreadStartsBeforeWorkComes) {
    WorkerPool pool;
    auto compute = pool.lane({.running = 4});
    auto downloads = pool.lane({.running = 4});
    EXPECT_EQ(pool.threadCount(), 0);
    std::atomic<bool> ran = false;
    compute->run([&] { ran = true; });
    EXPECT_TRUE(waitUntil([&] { return ran && pool.idleThreadCount() == 1; }));
    EXPECT_EQ(pool.threadCount(), 1);
}

// A lane of one runs its jobs one after another, in the order they were handed in.
TEST(WorkerPool, ALaneRunsItsJobsInTheOrderHandedIn) {
    std::mutex mutex;
    std::vector<int> order;
    WorkerPool pool;
    auto lane = pool.lane({.running = 1});
    auto other = pool.lane({.running = 4});
    constexpr int kJobs = 50;
    for (int job = 0; job < kJobs; ++job) {
        lane->run([&, job] {
            std::lock_guard lock(mutex);
            order.push_back(job);
        });
        other->run([] {});
    }
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return order.size() == kJobs;
    }));
    for (int job = 0; job < kJobs; ++job) EXPECT_EQ(order[job], job);
    EXPECT_EQ(lane->mostRunningAtOnce(), 1);
}

// A window's lane runs two jobs at once; of those handed in meanwhile only the newest runs.
TEST(WorkerPool, ANewerJobReplacesTheOneWaitingInItsLane) {
    Gate gate;
    {
        WorkerPool pool;
        auto lane = pool.lane({.running = 2, .keepsOnlyNewest = true});
        lane->run(gate.job("first"));
        ASSERT_TRUE(gate.waitForStarted(1));
        lane->run(gate.job("second"));
        ASSERT_TRUE(gate.waitForStarted(2));
        for (const auto* name : {"third", "fourth", "fifth"}) lane->run(gate.job(name));
        gate.open();
        ASSERT_TRUE(gate.waitForStarted(3));
        EXPECT_EQ(lane->mostRunningAtOnce(), 2);
        EXPECT_EQ(pool.threadCount(), 2);
    }
    EXPECT_EQ(gate.started(), (std::vector<std::string>{"first", "second", "fifth"}));
}

// The windows' lanes share their outer lane's bound: beyond it a window's job waits for a place, then runs.
TEST(WorkerPool, AnOuterLaneBoundsItsInnerLanesTogether) {
    Gate gate;
    constexpr int kBound = 3;
    WorkerPool pool;
    auto inspections = pool.lane({.running = kBound});
    std::vector<std::shared_ptr<WorkerPool::Lane>> windows;
    for (int window = 0; window < 5; ++window) {
        windows.push_back(inspections->lane({.running = 2, .keepsOnlyNewest = true}));
        windows.back()->run(gate.job("window " + std::to_string(window)));
    }
    ASSERT_TRUE(gate.waitForStarted(kBound));
    EXPECT_EQ(gate.started().size(), static_cast<std::size_t>(kBound));
    gate.open();
    EXPECT_TRUE(gate.waitForStarted(5));
    EXPECT_EQ(inspections->mostRunningAtOnce(), kBound);
    EXPECT_EQ(pool.threadCount(), kBound);
}

// Jobs handed in faster than a new thread starts count on that thread: a lane's quick jobs start no more threads
// than it runs at once.
TEST(WorkerPool, JobsHandedInBeforeAThreadStartsCountOnIt) {
    // Declared before the pool, which waits for the jobs that use them.
    std::mutex mutex;
    std::condition_variable done;
    int ran = 0;
    WorkerPool pool;
    auto lane = pool.lane({.running = 2, .keepsOnlyNewest = true});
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
    EXPECT_LE(pool.threadCount(), 2);
}

// An idle thread takes one lane's job; another lane's job handed in before it wakes gets a thread too, rather than
// waiting for the first job to end.
TEST(WorkerPool, AnIdleThreadTakesOneJobAndAnotherStartsForTheNext) {
    Gate gate;  // outlives the pool, which waits for the jobs that use it
    WorkerPool pool;
    std::vector<std::shared_ptr<WorkerPool::Lane>> lanes = {pool.lane({.running = 1}), pool.lane({.running = 1}),
                                                            pool.lane({.running = 1})};
    std::atomic<bool> warmedUp = false;
    lanes[0]->run([&] { warmedUp = true; });
    ASSERT_TRUE(waitUntil([&] { return warmedUp && pool.idleThreadCount() == 1; })) << "the thread is back at its wait";
    ASSERT_EQ(pool.threadCount(), 1);
    lanes[1]->run(gate.job("lane 1"));
    lanes[2]->run(gate.job("lane 2"));
    EXPECT_TRUE(gate.waitForStarted(2));
    gate.open();
    EXPECT_EQ(pool.threadCount(), 2);
}

// Threads idle for their lifetime end; work that comes later starts one again.
TEST(WorkerPool, IdleThreadsEndAndWorkStartsThemAgain) {
    WorkerPool pool(1ms);
    auto lane = pool.lane({.running = 4});
    std::atomic<int> ran = 0;
    for (int job = 0; job < 4; ++job) lane->run([&] { ++ran; });
    ASSERT_TRUE(waitUntil([&] { return ran == 4 && pool.threadCount() == 0; }));
    lane->run([&] { ++ran; });
    EXPECT_TRUE(waitUntil([&] { return ran == 5; }));
}

// A lane's end, and the pool's, drop the waiting jobs and return only once the running job has: what it uses may go
// then. A lane kept beyond its pool's end drops what it is given.
TEST(WorkerPool, AnEndDropsWhatWaitsAndWaitsForWhatRuns) {
    struct Case {
        const char* end;
        std::function<void(std::unique_ptr<WorkerPool>&, std::shared_ptr<WorkerPool::Lane>&)> ending;
    };
    const Case cases[] = {
        {"the lane's", [](auto&, auto& lane) { lane.reset(); }},
        {"the pool's", [](auto& pool, auto&) { pool.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        Gate gate;
        std::promise<void> dropped;
        std::atomic<bool> waitingJobRan = false;
        auto pool = std::make_unique<WorkerPool>();
        auto lane = pool->lane({.running = 1});
        lane->run(gate.job("running"));
        ASSERT_TRUE(gate.waitForStarted(1));
        lane->run(jobSignallingItsDrop(dropped, waitingJobRan));

        std::vector<std::string> finishedWhenTheEndReturned;
        std::thread ending([&] {
            c.ending(pool, lane);
            finishedWhenTheEndReturned = gate.finished();
        });
        // The end has begun once the waiting job is dropped; the running one holds on until the gate opens.
        EXPECT_EQ(dropped.get_future().wait_for(kPatience), std::future_status::ready);
        gate.open();
        ending.join();
        EXPECT_EQ(finishedWhenTheEndReturned, std::vector<std::string>{"running"});
        EXPECT_FALSE(waitingJobRan);

        if (!lane) continue;
        bool ranAfterTheEnd = false;
        lane->run([&] { ranAfterTheEnd = true; });
        EXPECT_FALSE(ranAfterTheEnd);
    }
}

// A window's lane ends at once with its window, leaving its running inspection to wind down on its own.
TEST(WorkerPool, ALaneThatDoesNotWaitEndsWhileItsJobRuns) {
    Gate gate;
    WorkerPool pool;
    auto inspections = pool.lane({.running = 6});
    auto window = inspections->lane({.running = 2, .keepsOnlyNewest = true, .waitsAtEnd = false});
    window->run(gate.job("inspection"));
    ASSERT_TRUE(gate.waitForStarted(1));
    auto ended = std::async(std::launch::async, [&] { window.reset(); });
    EXPECT_EQ(ended.wait_for(kPatience), std::future_status::ready);
    EXPECT_TRUE(gate.finished().empty());
    gate.open();
    ended.wait();
    EXPECT_TRUE(gate.waitForFinished(1));
}

// A lane whose last owner is its own job ends when that job lets go of it, without waiting for itself.
// This process's threads, by id.
std::set<std::string> threadIDs() {
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(task.path().filename().string());
    }
    return ids;
}

// Whether the thread sleeps, and how often it has gone to sleep so far.
bool asleep(const std::string& thread) {
    std::ifstream stat("/proc/self/task/" + thread + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

long sleepsOf(const std::set<std::string>& threads) {
    long sleeps = 0;
    for (const auto& thread : threads) {
        std::ifstream status("/proc/self/task/" + thread + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:")) sleeps += std::stol(line.substr(24));
        }
    }
    return sleeps;
}

// A job handed in wakes one idle thread: the others, woken for nothing, would each go back to sleep.
TEST(WorkerPool, AJobWakesOneIdleThread) {
    constexpr int kThreads = 6;
    Gate gate;  // outlives the pool, which waits for the jobs that use it
    const auto before = threadIDs();
    WorkerPool pool;
    auto lane = pool.lane({.running = kThreads});
    for (int job = 0; job < kThreads; ++job) lane->run(gate.job("warm-up"));
    ASSERT_TRUE(gate.waitForStarted(kThreads));
    gate.open();
    std::set<std::string> workers;
    for (const auto& thread : threadIDs()) {
        if (!before.contains(thread)) workers.insert(thread);
    }
    ASSERT_EQ(workers.size(), std::size_t{kThreads});
    const auto allIdle = [&] {
        return pool.idleThreadCount() == kThreads &&
               std::ranges::all_of(workers, [](const std::string& thread) { return asleep(thread); });
    };
    ASSERT_TRUE(waitUntil(allIdle));
    const long sleepsBefore = sleepsOf(workers);
    std::atomic<bool> ran = false;
    lane->run([&] { ran = true; });
    ASSERT_TRUE(waitUntil([&] { return ran && allIdle(); }));
    // The thread that ran it went back to sleep once (twice when it met the lock held).
    EXPECT_LE(sleepsOf(workers) - sleepsBefore, 2);
}

TEST(WorkerPool, ALaneEndedByItsOwnJobDoesNotWaitForThatJob) {
    WorkerPool pool;
    std::atomic<bool> ran = false;
    {
        auto lane = pool.lane({.running = 1});
        lane->run([lane, &ran] { ran = true; });
    }
    EXPECT_TRUE(waitUntil([&] { return ran && pool.idleThreadCount() == 1; }));
}

}  // namespace
}  // namespace quiverleaf
