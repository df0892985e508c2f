// The workers the application's windows share: one pool of threads, started as work comes and ended when idle, and
// a lane of it for each kind of work, so that work that waits long on something else (the network, the keyring,
// the audit service) never holds a thread that computing needs.
#pragma once

#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"

namespace quiverleaf {

struct ApplicationWorkers {
    // Inspections at once for the whole process: a window's load waits only when this many wait on the network.
    static constexpr int kInspections = 6;
    // Inspections at once in one window: one that still winds down after its stop, beside the newest.
    static constexpr int kInspectionsPerWindow = 2;
    // An audit and the stopped one of the same window still winding down, beside another window's.
    static constexpr int kAudits = 3;

    std::shared_ptr<WorkerPool> pool;
    // Two to four jobs at once, as the processor allows.
    std::shared_ptr<BackgroundWorker> compute;
    // Where the windows' inspections wait on the network, each window in a lane of its own (windowInspections).
    std::shared_ptr<WorkerPool::Lane> inspections;
    // One at a time: keyring calls go one at a time, and one left waiting on a prompt holds only this lane.
    std::shared_ptr<BackgroundWorker> keyring;
    std::shared_ptr<BackgroundWorker> audits;
    // One at a time: the windows' browsers analyse their captures one at a time.
    std::shared_ptr<BackgroundWorker> analysis;

    static ApplicationWorkers make();

    // A window's lane of inspections: of the loads handed in while its two run, only the newest waits, so a
    // superseded load holds neither a thread nor a place in line. Its end (the window's) leaves a running inspection
    // to wind down after its stop rather than wait for it.
    std::shared_ptr<WorkerPool::Lane> windowInspections() const;
};

}  // namespace quiverleaf
