#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quiverleaf {

// Monotonic time as the model sees it: the steady clock in the application, a virtual one in tests.
class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

// A task waiting on a scheduler. Cancelling it (or a task that already ran) is harmless; dropping the handle
// does not cancel.
class ScheduledTask {
public:
    ScheduledTask() = default;
    explicit ScheduledTask(std::shared_ptr<bool> cancelled) : cancelled_(std::move(cancelled)) {}

    void cancel() const {
        if (cancelled_) *cancelled_ = true;
    }

private:
    std::shared_ptr<bool> cancelled_;
};

// Where asynchronous work continues: the main loop in the application, a virtual clock in tests.
// Tasks run one at a time on the scheduler's own thread, in the order of their due times, then of posting.
class Scheduler : public Clock {
public:
    // Runs the task later on the scheduler's thread; may be called from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs the task on the scheduler's thread once the delay has passed, unless it is cancelled first.
    // Called on the scheduler's thread only.
    virtual ScheduledTask schedule(Duration delay, std::function<void()> task) = 0;
};

} // namespace quiverleaf
