#include "Quiverleaf/Platform/Images/ImageServices.h"

#include "Quiverleaf/Platform/MainLoopScheduler.h"

namespace quiverleaf {

namespace {

MainLoopScheduler& mainLoop() {
    static MainLoopScheduler scheduler;
    return scheduler;
}

std::shared_ptr<ImageResourceClient>& installedClient() {
    static std::shared_ptr<ImageResourceClient> client;
    return client;
}

}  // namespace

std::shared_ptr<ImageResourceClient> makeImageResourceClient(std::shared_ptr<BackgroundWorker> downloads) {
    return std::make_shared<ImageResourceClient>(mainLoop(), ImageResourceClient::downloads(std::move(downloads)));
}

void installImageResourceClient(std::shared_ptr<ImageResourceClient> client) { installedClient() = std::move(client); }

ImageResourceClient& sharedImageResourceClient() {
    auto& client = installedClient();
    if (!client) {
        client = makeImageResourceClient(
            std::make_shared<PooledBackgroundWorker>(ImageResourcePolicy::kMaximumConcurrentRequests));
    }
    return *client;
}

ImagePreparationQueue& sharedImagePreparationQueue() {
    static ImagePreparationQueue queue(mainLoop());
    return queue;
}

}  // namespace quiverleaf
