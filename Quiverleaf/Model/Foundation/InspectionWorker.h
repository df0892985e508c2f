// Where the windows' inspections run: a few threads for the whole process, started as work comes, and for each
// window a lane of its own. A lane runs at most kRunningPerLane jobs at once and keeps at most one waiting: a newer
// job replaces the waiting one, which never runs, so a superseded load holds neither a thread nor a place in line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"

namespace quiverleaf {

class InspectionWorker {
public:
    // Threads for the whole process: a window's load waits only when this many windows wait on the network.
    static constexpr int kDefaultMaximumThreads = 6;
    // One job that still winds down after its stop, beside the newest.
    static constexpr int kRunningPerLane = 2;

    explicit InspectionWorker(int maximumThreads = kDefaultMaximumThreads);
    // Waiting jobs are dropped; running jobs are waited for, so their owners stop them first.
    ~InspectionWorker();
    InspectionWorker(const InspectionWorker&) = delete;
    InspectionWorker& operator=(const InspectionWorker&) = delete;

    // A window's lane; it may outlive the worker, which then drops what it is given.
    std::shared_ptr<BackgroundWorker> lane();

    // What tests and benchmarks look at.
    int threadCount() const;
    // Threads waiting for a job, or about to: one handed in now counts on them.
    int idleThreadCount() const;
    int mostRunningAtOnce() const;

private:
    struct State;
    class Lane;
    std::shared_ptr<State> state_;
};

}  // namespace quiverleaf
