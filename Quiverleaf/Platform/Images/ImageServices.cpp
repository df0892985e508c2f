#include "Quiverleaf/Platform/Images/ImageServices.h"

#include <functional>
#include <utility>

namespace quiverleaf {

ImageServices::ImageServices(std::shared_ptr<WorkerPool> pool)
    : pool_(std::move(pool)),
      client_(mainLoop_, ImageResourceClient::downloads(
                             pool_->lane({.running = ImageResourcePolicy::kMaximumConcurrentRequests}))),
      preparation_(mainLoop_, [lane = pool_->lane({.running = ImagePreparationQueue::kJobsAtOnce})](
                                  std::function<void()> job) { lane->run(std::move(job)); }) {}

}  // namespace quiverleaf
