#include "Quiverleaf/Model/Foundation/ApplicationWorkers.h"

#include <algorithm>
#include <thread>

namespace quiverleaf {

ApplicationWorkers ApplicationWorkers::make() {
    return {std::make_shared<PooledBackgroundWorker>(
                static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u))),
            std::make_shared<InspectionWorker>()};
}

}  // namespace quiverleaf
