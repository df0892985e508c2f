#pragma once

#include "Quiverleaf/Model/Foundation/Scheduler.h"

#include <map>
#include <utility>

namespace quiverleaf::testing {

// Virtual time for model tests: nothing runs until the test advances the clock or drains posted work.
class ManualScheduler final : public Scheduler {
public:
    TimePoint now() const override { return now_; }

    void post(std::function<void()> task) override { schedule(Duration::zero(), std::move(task)); }

    ScheduledTask schedule(Duration delay, std::function<void()> task) override {
        auto cancelled = std::make_shared<bool>(false);
        queue_.emplace(std::pair(now_ + delay, sequence_++), Entry{std::move(task), cancelled});
        return ScheduledTask(cancelled);
    }

    // Runs every task due by now + delay, in due order, moving the clock to each task's time.
    void advance(Duration delay) {
        const auto until = now_ + delay;
        while (!queue_.empty() && queue_.begin()->first.first <= until) {
            auto node = queue_.extract(queue_.begin());
            now_ = std::max(now_, node.key().first);
            if (!*node.mapped().cancelled) node.mapped().task();
        }
        now_ = until;
    }

    // Runs what is due now, including what those tasks post.
    void runPending() { advance(Duration::zero()); }

    // Runs the first task due by now, alone: a step of the main loop. False when none is due.
    bool runNextDue() {
        while (!queue_.empty() && queue_.begin()->first.first <= now_) {
            auto node = queue_.extract(queue_.begin());
            if (*node.mapped().cancelled) continue;
            node.mapped().task();
            return true;
        }
        return false;
    }

    std::size_t pendingCount() const { return queue_.size(); }

private:
    struct Entry {
        std::function<void()> task;
        std::shared_ptr<bool> cancelled;
    };
    TimePoint now_{};
    unsigned long long sequence_ = 0;
    std::multimap<std::pair<TimePoint, unsigned long long>, Entry> queue_;
};

} // namespace quiverleaf::testing
