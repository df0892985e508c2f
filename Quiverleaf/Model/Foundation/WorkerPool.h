// The application's one pool of threads, and the lanes through which each caller hands it work.
//
// A lane is one caller's line of jobs: they start in the order handed in, at most `running` of them at once, so a
// lane of one runs its jobs one after another. A lane made within another counts against the outer lane's limit as
// well, so that the lanes of several windows can share one bound. A thread starts only when a job may start and no
// thread is idle, and ends once it has been idle for a while; so no more run than the outermost lanes' limits add up
// to, and a lane whose jobs wait long on something else (the network, the keyring) never holds a thread another
// lane needs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"

namespace quiverleaf {

class WorkerPool {
public:
    // Long enough that the threads of one page's load and report serve the next; an idle window holds none.
    static constexpr std::chrono::milliseconds kIdleThreadLifetime{20'000};

    struct LaneOptions {
        int running = 1;  // jobs at once, this lane's and its inner lanes' together
        // A job handed in replaces the one waiting, which never runs: a superseded job holds neither a thread nor a
        // place in line.
        bool keepsOnlyNewest = false;
        // The lane's end waits for its running jobs, for an owner whose jobs use what goes with it.
        bool waitsAtEnd = true;
    };
    class Lane;

    explicit WorkerPool(std::chrono::milliseconds idleThreadLifetime = kIdleThreadLifetime);
    // Drops the jobs that wait and waits for the running ones; a lane kept beyond drops what it is given. Never
    // from one of its own jobs.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    std::shared_ptr<Lane> lane(LaneOptions options);

    // What tests and benchmarks look at.
    int threadCount() const;
    // Threads waiting for a job, or about to: one handed in now counts on them.
    int idleThreadCount() const;

private:
    struct State;
    struct LaneState;
    std::shared_ptr<State> state_;
};

class WorkerPool::Lane final : public BackgroundWorker {
public:
    // From any thread.
    void run(std::function<void()> job) override;
    // A lane whose jobs count against this one's limit too.
    std::shared_ptr<Lane> lane(LaneOptions options);
    int mostRunningAtOnce() const;

    // The end of the lane and of its inner lanes: what waits is dropped and nothing more runs; with waitsAtEnd it
    // returns once the running jobs have returned, all but one running on this very thread.
    ~Lane() override;

    Lane(std::shared_ptr<State> pool, std::shared_ptr<LaneState> lane);
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

private:
    std::shared_ptr<State> pool_;
    std::shared_ptr<LaneState> lane_;
};

}  // namespace quiverleaf
