// The clock the views' own timing rules run on (how long news waits for the focus to be read, how long a key holds
// back work for later frames): the main loop, or a virtual clock a test puts in its place. Main thread only, as the
// widgets are.
#pragma once

#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

Scheduler& viewScheduler();

// Puts a scheduler in the main loop's place while it lives. Tasks left on it go with it: a test puts it in place
// before it makes the widgets timed on it, which go first.
class ViewSchedulerInUse {
public:
    explicit ViewSchedulerInUse(Scheduler& scheduler);
    ~ViewSchedulerInUse();
    ViewSchedulerInUse(const ViewSchedulerInUse&) = delete;
    ViewSchedulerInUse& operator=(const ViewSchedulerInUse&) = delete;

private:
    Scheduler* before_;
};

}  // namespace quiverleaf
