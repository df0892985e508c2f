#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"

#include <algorithm>
#include <thread>

namespace quiverleaf {
namespace {

// An audit and the stopped one of the same window still winding down, beside another window's.
constexpr int kAuditThreads = 3;

}  // namespace

ApplicationWorkers ApplicationWorkers::make() {
    return {std::make_shared<PooledBackgroundWorker>(
                static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u))),
            std::make_shared<InspectionWorker>(), std::make_shared<PooledBackgroundWorker>(1),
            std::make_shared<PooledBackgroundWorker>(kAuditThreads), std::make_shared<PooledBackgroundWorker>(1)};
}

}  // namespace quiverleaf
