// A main loop in virtual time for code that posts work every turn: posted work runs a turn at a time (what a turn
// posts waits for the next one), and delayed work runs on a ManualScheduler's clock, which moves a frame per turn.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "Quiverleaf/Support/ManualScheduler.h"

namespace quiverleaf::testing {

class MainLoopTurns final : public Scheduler {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    TimePoint now() const override { return clock_.now(); }
    void post(std::function<void()> task) override { posted_.push_back(std::move(task)); }
    ScheduledTask schedule(Duration delay, std::function<void()> task) override {
        return clock_.schedule(delay, std::move(task));
    }

    bool hasPostedWork() const { return !posted_.empty(); }

    // Runs the work posted before this turn began.
    void turn() {
        auto batch = std::move(posted_);
        posted_.clear();
        for (auto& task : batch) task();
    }

    // Turns until nothing more is posted; false when work is still coming after the given number of turns.
    bool runUntilIdle(int turns = 1000) {
        for (int i = 0; i < turns && hasPostedWork(); ++i) turn();
        return !hasPostedWork();
    }

    // Lets time pass a frame at a time, with one turn per frame and the delayed work that falls due.
    void advance(Duration duration) {
        const auto until = now() + duration;
        while (now() < until) {
            turn();
            clock_.advance(std::min<Duration>(kFrame, until - now()));
        }
        turn();
    }

private:
    ManualScheduler clock_;
    std::vector<std::function<void()>> posted_;
};

} // namespace quiverleaf::testing
