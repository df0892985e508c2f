#pragma once

#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

// The application's scheduler: the default GLib main context and the steady clock.
class MainLoopScheduler final : public Scheduler {
public:
    TimePoint now() const override;
    void post(std::function<void()> task) override;
    ScheduledTask schedule(Duration delay, std::function<void()> task) override;
};

} // namespace quiverleaf
