#pragma once

#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

// The application's scheduler: the default GLib main context and the steady clock.
class MainLoopScheduler final : public Scheduler {
public:
    // Where its tasks stand among the main loop's other work.
    enum class Turn {
        // Beside input and the toolkit's own events.
        asSoonAsDue,
        // After the frames waiting to be laid out and drawn: for work that would otherwise hold a frame back.
        afterFrames,
    };

    explicit MainLoopScheduler(Turn turn = Turn::asSoonAsDue) : turn_(turn) {}

    TimePoint now() const override;
    void post(std::function<void()> task) override;
    ScheduledTask schedule(Duration delay, std::function<void()> task) override;

private:
    Turn turn_;
};

} // namespace quiverleaf
