// The extents of a virtualised list's items along its axis, each measured or, until it is, estimated, with a fixed
// spacing between neighbours, and where each item starts. The report list, a column of cards built as they come into
// view and a line of table cells keep their items' sizes here, the first two by their items' keys. A start is summed
// only up to the items asked for, and an extent that changes invalidates only the starts after it: the lists ask for
// starts on every layout and scroll, and hold thousands of items.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quiverleaf {

class ListExtents {
public:
    explicit ListExtents(double spacing = 0) : spacing_(spacing) {}

    // Items of the given extents, none of them measured; an extent is never below zero.
    void assign(std::vector<double> estimates);

    std::size_t count() const { return extents_.size(); }
    double spacing() const { return spacing_; }
    double extent(std::size_t item) const { return extents_[item]; }
    bool isMeasured(std::size_t item) const { return measured_[item]; }
    // The extent an item measured; never below zero.
    void setMeasured(std::size_t item, double extent);
    // Every measurement stays as an estimate: the width across the axis changed, and items measure again.
    void forgetMeasurements();

    // Where the item starts; the start of count() is the end of the last item plus the spacing.
    double start(std::size_t item) const;
    double end(std::size_t item) const { return start(item) + extent(item); }
    // From the first item's start to the last one's end.
    double total() const;
    // The item holding the position, or the one before the gap holding it: the first item for a position before
    // it, the last one past the end.
    std::size_t itemAt(double position) const;
    // The items that intersect [minimum, maximum), as [first, end); empty when none.
    std::pair<std::size_t, std::size_t> itemsIn(double minimum, double maximum) const;

private:
    void updateStarts() const;

    double spacing_;
    std::vector<double> extents_;
    std::vector<bool> measured_;
    mutable std::vector<double> starts_{0.0};  // starts_[i] is the start of item i
    mutable std::size_t startsValidUpTo_ = 0;  // starts_[0 ... startsValidUpTo_] are current
};

// The extents of items known by keys, which come and go as a filter or a new report changes the items shown. A
// measurement stays with its key while the width across the axis holds, also while its item is not shown, so that
// the item comes back with the extent it measured rather than an estimate the view would then correct.
template <typename Key>
class KeyedListExtents {
public:
    explicit KeyedListExtents(double spacing = 0) : extents_(spacing) {}

    // The items shown, in order: each takes the extent measured for its key, or its estimate.
    void setItems(std::vector<Key> keys, const std::function<double(std::size_t)>& estimate) {
        keys_ = std::move(keys);
        std::vector<double> estimates(keys_.size());
        std::vector<bool> measured(keys_.size(), false);
        for (std::size_t item = 0; item < keys_.size(); ++item) {
            const auto found = measured_.find(keys_[item]);
            measured[item] = found != measured_.end();
            estimates[item] = measured[item] ? found->second : estimate(item);
        }
        extents_.assign(std::move(estimates));
        for (std::size_t item = 0; item < keys_.size(); ++item) {
            if (measured[item]) extents_.setMeasured(item, extents_.extent(item));
        }
    }
    const std::vector<Key>& keys() const { return keys_; }
    const ListExtents& extents() const { return extents_; }
    void setMeasured(std::size_t item, double extent) {
        extents_.setMeasured(item, extent);
        measured_.insert_or_assign(keys_[item], extents_.extent(item));
    }
    // Every measurement stays as an estimate of the items shown, and is forgotten for the others.
    void forgetMeasurements() {
        extents_.forgetMeasurements();
        measured_.clear();
    }

private:
    std::vector<Key> keys_;
    ListExtents extents_;
    std::unordered_map<Key, double> measured_;
};

} // namespace quiverleaf
