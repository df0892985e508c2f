// What the views that show images load them through: the client that downloads and caches their bytes, and the
// queue that prepares their bitmaps, both answering on the main loop. The application makes one set before its
// first window and ends it after its last, so that every window shares one cache and one memory budget; a test or
// benchmark makes its own. Main loop only.
#pragma once

#include <memory>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"
#include "Quiverleaf/Model/Images/ImageResourceClient.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"

namespace quiverleaf {

class ImageServices {
public:
    // Downloads and preparations run on lanes of the pool, each as many at once as the client and the queue have
    // slots; their end waits for what they run.
    explicit ImageServices(std::shared_ptr<WorkerPool> pool);

    ImageServices(const ImageServices&) = delete;
    ImageServices& operator=(const ImageServices&) = delete;

    ImageResourceClient& client() { return client_; }
    ImagePreparationQueue& preparation() { return preparation_; }

private:
    // Both answer through it, so it ends after them.
    MainLoopScheduler mainLoop_;
    std::shared_ptr<WorkerPool> pool_;
    ImageResourceClient client_;
    ImagePreparationQueue preparation_;
};

}  // namespace quiverleaf
