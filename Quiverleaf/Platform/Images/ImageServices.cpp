#include "Quiverleaf/Platform/Images/ImageServices.h"

#include "Quiverleaf/Platform/MainLoopScheduler.h"

namespace quiverleaf {

namespace {

MainLoopScheduler& mainLoop() {
    static MainLoopScheduler scheduler;
    return scheduler;
}

}  // namespace

ImageResourceClient& sharedImageResourceClient() {
    static ImageResourceClient client(mainLoop());
    return client;
}

ImagePreparationQueue& sharedImagePreparationQueue() {
    static ImagePreparationQueue queue(mainLoop());
    return queue;
}

}  // namespace quiverleaf
