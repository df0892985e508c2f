/*
 * Keeps one static pointer to the scheduler in use; each ViewSchedulerInUse restores the one it
 * found, so nested ones must end in reverse order.
 */
#include "Quiverleaf/Views/Foundation/ViewScheduler.h"

#include "Quiverleaf/Platform/MainLoopScheduler.h"

namespace quiverleaf {

namespace {
Scheduler*& inUse() {
    static MainLoopScheduler mainLoop;
    static Scheduler* scheduler = &mainLoop;
    return scheduler;
}
}  // namespace

Scheduler& viewScheduler() { return *inUse(); }

ViewSchedulerInUse::ViewSchedulerInUse(Scheduler& scheduler) : before_(inUse()) { inUse() = &scheduler; }

ViewSchedulerInUse::~ViewSchedulerInUse() { inUse() = before_; }

}  // namespace quiverleaf
