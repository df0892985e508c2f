/*
 * Limits how many holders are active at once: a request is granted immediately while a slot is
 * free, otherwise it queues until release() passes one on. The first ahead_ waiters are those that
 * asked to go ahead.
 */
#include "Quiverleaf/Model/Foundation/ConcurrencySlots.h"

#include <algorithm>

namespace quiverleaf {

std::optional<ConcurrencySlots::WaiterID> ConcurrencySlots::acquire(std::function<void()> granted) {
    return take(std::move(granted), false);
}

std::optional<ConcurrencySlots::WaiterID> ConcurrencySlots::acquireAhead(std::function<void()> granted) {
    return take(std::move(granted), true);
}

std::optional<ConcurrencySlots::WaiterID> ConcurrencySlots::take(std::function<void()> granted, bool ahead) {
    if (active_ < limit_) {
        ++active_;
        granted();
        return std::nullopt;
    }
    auto id = nextID_++;
    // With waiters a, b, c and ahead_ at 1, an ahead request goes in at index 1, a plain one at 3.
    const auto at = ahead ? ahead_++ : waiters_.size();
    waiters_.emplace(waiters_.begin() + static_cast<std::ptrdiff_t>(at), id, std::move(granted));
    return id;
}

// False also for a waiter already granted, whose slot still needs release().
bool ConcurrencySlots::cancelWaiter(WaiterID waiter) {
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const auto& entry) { return entry.first == waiter; });
    if (found == waiters_.end()) return false;
    if (static_cast<std::size_t>(found - waiters_.begin()) < ahead_) --ahead_;
    waiters_.erase(found);
    return true;
}

void ConcurrencySlots::release() {
    if (waiters_.empty()) {
        if (active_ > 0) --active_;
        return;
    }
    // The slot changes hands without ever being free, so the count stays as it is.
    auto granted = std::move(waiters_.front().second);
    waiters_.pop_front();
    if (ahead_ > 0) --ahead_;
    // Called last, because the callback may re-enter this object.
    granted();
}

}  // namespace quiverleaf
