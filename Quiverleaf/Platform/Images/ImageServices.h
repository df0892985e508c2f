// The process-wide image client and preparation queue, both answering on the main loop. The application makes the
// client over its own download worker and installs it before its first window; a process without the application
// (tests, benchmarks) gets one of its own on first use.
#pragma once

#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"
#include "Quiverleaf/Model/Images/ImageResourceClient.h"

namespace quiverleaf {

// A client answering on the main loop and downloading on the worker.
std::shared_ptr<ImageResourceClient> makeImageResourceClient(std::shared_ptr<BackgroundWorker> downloads);
// Null uninstalls; the application does so at shutdown, after its windows, so that its client ends before it.
void installImageResourceClient(std::shared_ptr<ImageResourceClient> client);
ImageResourceClient& sharedImageResourceClient();
ImagePreparationQueue& sharedImagePreparationQueue();

}  // namespace quiverleaf
