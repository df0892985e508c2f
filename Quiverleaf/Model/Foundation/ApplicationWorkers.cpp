/*
 * Builds one thread pool and divides it into lanes, each with its own limit on running jobs; a
 * window's lane is in turn cut from the shared inspections lane.
 */
#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"

#include <algorithm>
#include <thread>

namespace quiverleaf {

ApplicationWorkers ApplicationWorkers::make() {
    ApplicationWorkers workers;
    workers.pool = std::make_shared<WorkerPool>();
    // hardware_concurrency() may return 0 when the count is unknown: the clamp turns 0 into 2, and
    // 16 into 4.
    workers.compute =
        workers.pool->lane({.running = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u))});
    workers.inspections = workers.pool->lane({.running = kInspections});
    workers.keyring = workers.pool->lane({.running = 1});
    workers.audits = workers.pool->lane({.running = kAudits});
    workers.analysis = workers.pool->lane({.running = 1});
    return workers;
}

std::shared_ptr<WorkerPool::Lane> ApplicationWorkers::windowInspections() const {
    return inspections->lane({.running = kInspectionsPerWindow, .keepsOnlyNewest = true, .waitsAtEnd = false});
}

}  // namespace quiverleaf
