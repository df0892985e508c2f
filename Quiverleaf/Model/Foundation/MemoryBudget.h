// Bytes handed out first in, first out under a limit: a request waits until the bytes it asks for fit beside
// those already held, and none overtakes an earlier one, but for those that wait ahead. A request larger than the
// whole limit is granted when nothing else is held, so it runs alone. Used on one thread only (the scheduler's).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace quiverleaf {

class MemoryBudget {
public:
    using WaiterID = std::uint64_t;

    explicit MemoryBudget(std::int64_t limit) : limit_(limit) {}

    // Runs `granted` at once when the bytes fit and nobody waits, and returns nothing; otherwise queues it and
    // returns the waiter's id. The caller gives the bytes back with release().
    std::optional<WaiterID> acquire(std::int64_t bytes, std::function<void()> granted);
    // As acquire(), for a request that waits ahead of those that do not, behind the others that wait ahead.
    std::optional<WaiterID> acquireAhead(std::int64_t bytes, std::function<void()> granted);
    // Removes a waiter that has not been served; false when there is none with that id.
    bool cancelWaiter(WaiterID waiter);
    void release(std::int64_t bytes);

    std::int64_t held() const { return held_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    struct Waiter {
        WaiterID id;
        std::int64_t bytes;
        std::function<void()> granted;
    };

    bool fits(std::int64_t bytes) const { return held_ == 0 || bytes <= limit_ - held_; }
    std::optional<WaiterID> take(std::int64_t bytes, std::function<void()> granted, bool ahead);
    void grantWaiters();

    std::int64_t limit_;
    std::int64_t held_ = 0;
    WaiterID nextID_ = 0;
    std::deque<Waiter> waiters_;
    // The first this many waiters wait ahead.
    std::size_t ahead_ = 0;
};

}  // namespace quiverleaf
