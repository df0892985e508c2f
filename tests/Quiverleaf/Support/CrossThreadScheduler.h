// A main loop for model tests whose work runs on real threads: results are posted from any thread and run on the
// test's own thread while it waits for a condition.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf::testing {

class CrossThreadScheduler final : public Scheduler {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        posted_.notify_all();
    }

    // Nothing the tests using it start schedules ahead; a task that did would be a fault worth seeing.
    ScheduledTask schedule(Duration, std::function<void()>) override {
        throw std::logic_error("CrossThreadScheduler runs posted tasks only");
    }

    // Runs posted tasks as they come until the condition holds; false when it still did not hold at the deadline,
    // so a fault fails the test instead of hanging it.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            std::unique_lock lock(mutex_);
            if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace quiverleaf::testing
