// The workers the application's windows share: a small pool that computes, and the worker where inspections run.
#pragma once

#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/InspectionWorker.h"

namespace quiverleaf {

struct ApplicationWorkers {
    std::shared_ptr<BackgroundWorker> compute;
    std::shared_ptr<InspectionWorker> inspections;

    // Two to four computing threads, as the processor allows.
    static ApplicationWorkers make();
};

}  // namespace quiverleaf
