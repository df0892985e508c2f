// One piece of slow work at a time: starting another or cancelling stops the one before, and a result counts only
// while the ticket it was started with is still the latest. Late results of older work are dropped this way.
#pragma once

#include <optional>
#include <stop_token>

#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

class LatestTask {
public:
    // What a job carries to its end: the token it stops on, and the generation it belongs to.
    struct Ticket {
        std::stop_token stop;
        UUID generation;
    };

    LatestTask() = default;
    ~LatestTask() { stopRunning(); }
    LatestTask(const LatestTask&) = delete;
    LatestTask& operator=(const LatestTask&) = delete;

    // Cancels what ran before and starts a new generation with work of its own. The source is returned to the
    // caller too, whose stop request cancels the work.
    std::stop_source start() {
        cancel();
        std::stop_source source;
        running_ = source;
        return source;
    }
    Ticket ticket() const { return {running_ ? running_->get_token() : std::stop_token{}, generation_}; }
    // Anything running stops, and whatever comes back from before is refused.
    void cancel() {
        generation_ = UUID::random();
        stopRunning();
    }
    // The work came to its end: nothing to stop any more, and the generation stands.
    void finish() { running_.reset(); }

    bool isCurrent(const Ticket& ticket) const {
        return !ticket.stop.stop_requested() && ticket.generation == generation_;
    }
    bool running() const { return running_.has_value(); }
    const UUID& generation() const { return generation_; }

private:
    void stopRunning() {
        if (running_) running_->request_stop();
        running_.reset();
    }

    std::optional<std::stop_source> running_;
    UUID generation_ = UUID::random();
};

} // namespace quiverleaf
