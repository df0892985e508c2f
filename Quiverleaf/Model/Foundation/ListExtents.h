// The extents of a virtualised list's items along its axis, each measured or, until it is, estimated, with a fixed
// spacing between neighbours, and where each item starts. The report list, a column of cards built as they come into
// view and a line of table cells keep their items' sizes here, the first two by their items' keys. A start is summed
// only up to the items asked for, and an extent that changes invalidates only the starts after it: the lists ask for
// starts on every layout and scroll, and hold thousands of items.
// All three choose what to build around their view by one policy, itemsAroundView: the items the view shows are
// built at once, and those in a margin beyond each edge one a frame after, nearest the view first.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quiverleaf {

// Items as [first, end).
struct ItemRange {
    std::size_t first = 0;
    std::size_t end = 0;

    bool empty() const { return first >= end; }
    bool contains(std::size_t item) const { return item >= first && item < end; }
    bool operator==(const ItemRange&) const = default;
};

// How far beyond each edge of its view a list builds: so many items, or so far along the axis, or both.
struct ViewMargin {
    std::size_t items = 0;
    double extent = 0;
};

// The items a view of [top, bottom) shows, and those it shows together with its margin. An empty view shows none,
// and its margin reaches as far as it does along the axis.
struct ItemsAroundView {
    ItemRange shown;
    ItemRange withMargin;
    double top = 0;
    double bottom = 0;
    bool operator==(const ItemsAroundView&) const = default;
};

// A part along the axis, [top, bottom); empty when its bottom is not below its top.
struct AxisSpan {
    double top = 0;
    double bottom = 0;

    bool empty() const { return bottom <= top; }
    bool operator==(const AxisSpan&) const = default;
};

// What of an item `extent` long shows through the boxes that hold it (each ancestor's own box, or the part an
// ancestor knows it shows), all in the item's coordinates: the part inside every one, empty when one misses it.
AxisSpan shownPartThrough(double extent, const std::vector<AxisSpan>& boxes);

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

    // What a view of [top, bottom) builds around it: the items it shows, and those within the margin.
    ItemsAroundView itemsAroundView(double top, double bottom, ViewMargin margin) const;
    // The item of the margin to build next: the one nearest the view that is not built, the one after the view
    // when two are as near, as reading goes on downward. None when every item within the margin is built.
    std::optional<std::size_t> nextToBuild(const ItemsAroundView& around,
                                           const std::function<bool(std::size_t)>& isBuilt) const;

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
