#include "Quiverleaf/Model/Foundation/MemoryBudget.h"

#include <algorithm>
#include <utility>

namespace quiverleaf {

std::optional<MemoryBudget::WaiterID> MemoryBudget::acquire(std::int64_t bytes, std::function<void()> granted) {
    bytes = std::max<std::int64_t>(bytes, 0);
    if (waiters_.empty() && fits(bytes)) {
        held_ += bytes;
        granted();
        return std::nullopt;
    }
    auto id = nextID_++;
    waiters_.push_back({id, bytes, std::move(granted)});
    return id;
}

bool MemoryBudget::cancelWaiter(WaiterID waiter) {
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& entry) { return entry.id == waiter; });
    if (found == waiters_.end()) return false;
    const bool wasFirst = found == waiters_.begin();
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
        auto waiter = std::move(waiters_.front());
        waiters_.pop_front();
        held_ += waiter.bytes;
        waiter.granted();
    }
}

}  // namespace quiverleaf
