#include "Quiverleaf/Platform/Images/ImageServices.h"

#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"

namespace quiverleaf {

ImageServices::ImageServices()
    : client_(mainLoop_, ImageResourceClient::downloads(std::make_shared<PooledBackgroundWorker>(
                             ImageResourcePolicy::kMaximumConcurrentRequests))),
      preparation_(mainLoop_) {}

}  // namespace quiverleaf
