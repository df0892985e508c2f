// A worker whose jobs wait until the test runs them, on the test's own thread, in any order it picks.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>

#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"

namespace quiverleaf::testing {

class ManualWorker final : public BackgroundWorker {
public:
    void run(std::function<void()> job) override { jobs_.push_back(std::move(job)); }

    std::size_t pendingCount() const { return jobs_.size(); }

    // Runs the job handed in at that place among those still waiting (0 is the oldest).
    void runJob(std::size_t index) {
        if (index >= jobs_.size()) throw std::out_of_range("no such job");
        auto job = std::move(jobs_[index]);
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
        job();
    }
    void runAll() {
        while (!jobs_.empty()) runJob(0);
    }

private:
    std::deque<std::function<void()>> jobs_;
};

} // namespace quiverleaf::testing
