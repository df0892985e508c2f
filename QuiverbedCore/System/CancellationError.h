// How stopped work ends: whoever asked for the stop drops what it was waiting for.
#pragma once

#include <exception>
#include <stop_token>
#include <utility>

namespace quiverbed {

// The waiting caller's stop token was triggered: the fetch, the parse or the inspection ended without a result.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override;
};

// Throws CancellationError once the stop is requested.
inline void throwIfStopRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

// For a walk over every node of a page: looks at the stop token once every kStepsBetweenChecks steps, so that a
// stop ends the walk within a fraction of a millisecond and the check costs nothing measurable.
class PeriodicStopCheck {
public:
    static constexpr int kStepsBetweenChecks = 256;

    explicit PeriodicStopCheck(std::stop_token stop) : stop_(std::move(stop)), stoppable_(stop_.stop_possible()) {}

    // Throws CancellationError once the stop is requested; the first step already looks.
    void step() {
        if (!stoppable_ || --untilCheck_ > 0) return;
        untilCheck_ = kStepsBetweenChecks;
        throwIfStopRequested(stop_);
    }

private:
    std::stop_token stop_;
    bool stoppable_;
    int untilCheck_ = 1;
};

}  // namespace quiverbed
