/*
 * Admits requests against a byte count and queues those that must wait in one deque, whose first
 * ahead_ entries are the ones waiting ahead. Both acquire calls go through take; release and
 * cancelWaiter pass control to grantWaiters, which serves from the front.
 */
#include "Quiverleaf/Model/Foundation/MemoryBudget.h"

#include <algorithm>
#include <utility>

namespace quiverleaf {

std::optional<MemoryBudget::WaiterID> MemoryBudget::acquire(std::int64_t bytes, std::function<void()> granted) {
    return take(bytes, std::move(granted), false);
}

std::optional<MemoryBudget::WaiterID> MemoryBudget::acquireAhead(std::int64_t bytes, std::function<void()> granted) {
    return take(bytes, std::move(granted), true);
}

std::optional<MemoryBudget::WaiterID> MemoryBudget::take(std::int64_t bytes, std::function<void()> granted, bool ahead) {
    bytes = std::max<std::int64_t>(bytes, 0);
    // Only the waiters this request may not overtake count, so one that waits ahead can be granted
    // past ordinary waiters.
    const std::size_t before = ahead ? ahead_ : waiters_.size();
    if (before == 0 && fits(bytes)) {
        held_ += bytes;
        granted();
        return std::nullopt;
    }
    auto id = nextID_++;
    waiters_.insert(waiters_.begin() + static_cast<std::ptrdiff_t>(before), Waiter{id, bytes, std::move(granted)});
    if (ahead) ++ahead_;
    return id;
}

bool MemoryBudget::cancelWaiter(WaiterID waiter) {
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& entry) { return entry.id == waiter; });
    if (found == waiters_.end()) return false;
    // With limit 100 and 60 held, a 30 behind a 50 waits although it fits; cancelling the 50
    // grants it.
    const bool wasFirst = found == waiters_.begin();
    if (static_cast<std::size_t>(found - waiters_.begin()) < ahead_) --ahead_;
    waiters_.erase(found);
    // The one that blocked the line is gone; those behind it may fit now.
    if (wasFirst) grantWaiters();
    return true;
}

void MemoryBudget::release(std::int64_t bytes) {
    held_ = std::max<std::int64_t>(0, held_ - std::max<std::int64_t>(bytes, 0));
    grantWaiters();
}

void MemoryBudget::grantWaiters() {
    while (!waiters_.empty() && fits(waiters_.front().bytes)) {
        // Taken out and counted before its callback runs, since that may acquire or release here
        // and change the deque.
        auto waiter = std::move(waiters_.front());
        waiters_.pop_front();
        if (ahead_ > 0) --ahead_;
        held_ += waiter.bytes;
        waiter.granted();
    }
}

}  // namespace quiverleaf
