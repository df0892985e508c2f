/*
 * Wires the download client and the preparation queue to one scheduler and to lanes of pool_, as
 * the constructor's parameter has already been moved from.
 */
#include "Quiverleaf/Platform/Images/ImageServices.h"

#include <utility>

namespace quiverleaf {

ImageServices::ImageServices(std::shared_ptr<WorkerPool> pool)
    : pool_(std::move(pool)),
      client_(mainLoop_, ImageResourceClient::downloads(
                             pool_->lane({.running = ImageResourcePolicy::kMaximumConcurrentRequests}))),
      preparation_(mainLoop_, ImagePreparationQueue::laneOf(*pool_)) {}

}  // namespace quiverleaf
