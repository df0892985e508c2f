/*
 * Three vectors indexed by the same position hold the pages, reading places and find texts, so
 * whatever adds or drops an entry has to change all three. Renders are keyed by that position too,
 * with their order of use in a separate list. Both ways of recording a page end in moveTo, which
 * sets the index and keeps the render. leaveCurrent writes at the current index, so it has to run
 * before the move.
 */
#include "Quiverleaf/Model/Reader/ReaderHistory.h"

#include <algorithm>
#include <utility>

namespace quiverleaf {

ReaderHistory::RenderCache ReaderHistory::cache(int position) const {
    const auto found = caches_.find(position);
    return found == caches_.end() ? nullptr : found->second;
}

// Counts from a pending step if there is one, so quick repeated steps add up: at index 3 with 2
// pending, a step of -1 gives 1.
std::optional<int> ReaderHistory::target(int step) const {
    const int target = pendingIndex_.value_or(index_) + step;
    if (target < 0 || target >= static_cast<int>(entries_.size())) return std::nullopt;
    return target;
}

void ReaderHistory::push(Snapshot snapshot, RenderCache cache) {
    // A new page drops the forward history and the renders and places kept for it.
    while (static_cast<int>(entries_.size()) > index_ + 1) {
        // Moved, not copied: a copy left in the vector would keep the page referenced while
        // release_ looks at it.
        release_(std::move(entries_.back()));
        entries_.pop_back();
    }
    std::erase_if(caches_, [&](auto& entry) {
        if (entry.first <= index_) return false;
        release_(std::move(entry.second));
        return true;
    });
    std::erase_if(cacheOrder_, [&](int position) { return position > index_; });
    places_.resize(entries_.size());
    searches_.resize(entries_.size());
    entries_.push_back(std::move(snapshot));
    places_.emplace_back();  // not left yet
    searches_.emplace_back();
    // At 31 entries one goes and the new page lands at 29. index_ is stale until moveTo sets it,
    // so the drop comes first.
    if (entries_.size() > kMaximumEntries) dropOldest(static_cast<int>(entries_.size() - kMaximumEntries));
    moveTo(static_cast<int>(entries_.size()) - 1, std::move(cache));
}

void ReaderHistory::replaceCurrent(Snapshot snapshot, RenderCache cache) {
    if (index_ < 0) {
        push(std::move(snapshot), std::move(cache));
        return;
    }
    const auto position = static_cast<std::size_t>(index_);
    release_(std::exchange(entries_[position], std::move(snapshot)));
    places_[position].reset();
    searches_[position].clear();
    // keepCache assigns over this slot, which would drop the old render without release_.
    if (auto kept = caches_.find(index_); kept != caches_.end()) release_(std::move(kept->second));
    moveTo(index_, std::move(cache));
}

void ReaderHistory::record(HistoryStep step, Snapshot snapshot, RenderCache cache) {
    if (step == HistoryStep::replaceCurrent) {
        replaceCurrent(std::move(snapshot), std::move(cache));
    } else {
        push(std::move(snapshot), std::move(cache));
    }
}

void ReaderHistory::dropOldest(int count) {
    for (int position = 0; position < count; ++position) release_(std::move(entries_[position]));
    entries_.erase(entries_.begin(), entries_.begin() + count);
    places_.erase(places_.begin(), places_.begin() + count);
    searches_.erase(searches_.begin(), searches_.begin() + count);
    // Positions shift down with the entries, so they keep naming the same pages.
    std::map<int, RenderCache> shifted;
    for (auto& [position, kept] : caches_) {
        if (position >= count) {
            shifted.emplace(position - count, std::move(kept));
        } else {
            release_(std::move(kept));
        }
    }
    caches_ = std::move(shifted);
    std::vector<int> order;
    for (const int position : cacheOrder_) {
        if (position >= count) order.push_back(position - count);
    }
    cacheOrder_ = std::move(order);
}

void ReaderHistory::moveTo(int position, RenderCache cache) {
    index_ = position;
    keepCache(std::move(cache), position);
}

// Without a place source the find text is still stored and the place stays as it was.
void ReaderHistory::leaveCurrent(std::string search) {
    if (index_ < 0) return;
    const auto position = static_cast<std::size_t>(index_);
    searches_[position] = std::move(search);
    if (placeSource_) places_[position] = placeSource_();
}

void ReaderHistory::keepCache(RenderCache cache, int position) {
    caches_[position] = std::move(cache);
    // Removing the position first keeps it listed once. With 2, 3, 4 kept, using 2 gives 3, 4, 2;
    // adding 5 then evicts 3, whose entry stays but whose cache() is null.
    std::erase(cacheOrder_, position);
    cacheOrder_.push_back(position);
    while (cacheOrder_.size() > kMaximumCaches) {
        if (auto evicted = caches_.find(cacheOrder_.front()); evicted != caches_.end()) {
            release_(std::move(evicted->second));
            caches_.erase(evicted);
        }
        cacheOrder_.erase(cacheOrder_.begin());
    }
}

} // namespace quiverleaf
