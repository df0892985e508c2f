// The process-wide image client and preparation queue, both answering on the main loop; created on first use.
#pragma once

#include "Quiverleaf/Model/Images/ImagePreparationQueue.h"
#include "Quiverleaf/Model/Images/ImageResourceClient.h"

namespace quiverleaf {

ImageResourceClient& sharedImageResourceClient();
ImagePreparationQueue& sharedImagePreparationQueue();

}  // namespace quiverleaf
