// The workers the application's windows share: a small pool that computes, the worker where inspections run, and
// the lanes of work that waits long on something else (the keyring, the audit service), so that it never holds a
// thread the others need.
#pragma once

#include <memory>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/InspectionWorker.h"

namespace quiverleaf {

struct ApplicationWorkers {
    std::shared_ptr<BackgroundWorker> compute;
    std::shared_ptr<InspectionWorker> inspections;
    // One thread: keyring calls go one at a time, and one left waiting on a prompt holds only this lane.
    std::shared_ptr<BackgroundWorker> keyring;
    std::shared_ptr<BackgroundWorker> audits;
    // One thread: the windows' browsers analyse their captures one at a time.
    std::shared_ptr<BackgroundWorker> analysis;

    // Two to four computing threads, as the processor allows.
    static ApplicationWorkers make();
};

}  // namespace quiverleaf
