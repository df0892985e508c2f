#include "Quiverleaf/Model/Foundation/ConcurrencySlots.h"

#include <algorithm>

namespace quiverleaf {

std::optional<ConcurrencySlots::WaiterID> ConcurrencySlots::acquire(std::function<void()> granted) {
    if (active_ < limit_) {
        ++active_;
        granted();
        return std::nullopt;
    }
    auto id = nextID_++;
    waiters_.emplace_back(id, std::move(granted));
    return id;
}

bool ConcurrencySlots::cancelWaiter(WaiterID waiter) {
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const auto& entry) { return entry.first == waiter; });
    if (found == waiters_.end()) return false;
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
    granted();
}

}  // namespace quiverleaf
