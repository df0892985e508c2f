// A fixed number of slots handed out first in, first out: a released slot passes straight to the earliest
// waiter. Used on one thread only (the scheduler's).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace quiverleaf {

class ConcurrencySlots {
public:
    using WaiterID = std::uint64_t;

    explicit ConcurrencySlots(int limit) : limit_(limit) {}

    // Runs `granted` at once when a slot is free and returns nothing; otherwise queues it and returns the
    // waiter's id. `granted` runs once the caller holds the slot, which it gives back with release().
    std::optional<WaiterID> acquire(std::function<void()> granted);
    // As acquire(), for a caller that held a slot before those now waiting arrived: it waits ahead of them,
    // behind the others that waited ahead before it.
    std::optional<WaiterID> acquireAhead(std::function<void()> granted);
    // Removes a waiter that has not been served; false when there is none with that id.
    bool cancelWaiter(WaiterID waiter);
    void release();

    int active() const { return active_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    std::optional<WaiterID> take(std::function<void()> granted, bool ahead);

    int limit_;
    int active_ = 0;
    WaiterID nextID_ = 0;
    std::deque<std::pair<WaiterID, std::function<void()>>> waiters_;
    // The first this many waiters wait ahead.
    std::size_t ahead_ = 0;
};

}  // namespace quiverleaf
