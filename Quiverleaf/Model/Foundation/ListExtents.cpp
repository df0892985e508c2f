/*
 * Keeps the running sum of item extents and spacing in a lazily filled cache, and answers position
 * questions by binary search in it. A change of extent only lowers the mark up to which starts are
 * current, and the next query past that mark sums again from there. The range queries build on
 * each other: itemsAroundView asks itemsIn, which asks itemAt, and nextToBuild walks the range
 * that itemsAroundView returned.
 */
#include "Quiverleaf/Model/Foundation/ListExtents.h"

#include <algorithm>

namespace quiverleaf {

void ListExtents::assign(std::vector<double> estimates) {
    extents_ = std::move(estimates);
    for (auto& extent : extents_) extent = std::max(0.0, extent);
    measured_.assign(extents_.size(), false);
    // One entry more than there are items, so start(count()) has a place; entry 0 is the only
    // current one.
    starts_.assign(extents_.size() + 1, 0);
    startsValidUpTo_ = 0;
}

void ListExtents::setMeasured(std::size_t item, double extent) {
    measured_[item] = true;
    extent = std::max(0.0, extent);
    if (extents_[item] == extent) return;
    extents_[item] = extent;
    // The item's own start depends only on those before it, so it stays current.
    startsValidUpTo_ = std::min(startsValidUpTo_, item);
}

void ListExtents::forgetMeasurements() { std::fill(measured_.begin(), measured_.end(), false); }

double ListExtents::start(std::size_t item) const {
    if (item > startsValidUpTo_) updateStarts();
    return starts_[item];
}

// With spacing 5, extents 10 and 20 start at 0 and 15, and start(2) is 40; without the trailing
// spacing the total is 35.
double ListExtents::total() const { return count() == 0 ? 0 : start(count()) - spacing_; }

void ListExtents::updateStarts() const {
    for (std::size_t item = startsValidUpTo_; item < extents_.size(); ++item)
        starts_[item + 1] = starts_[item] + extents_[item] + spacing_;
    startsValidUpTo_ = extents_.size();
}

std::size_t ListExtents::itemAt(double position) const {
    if (extents_.empty()) return 0;
    updateStarts();
    const auto end = starts_.begin() + static_cast<std::ptrdiff_t>(extents_.size());
    const auto after = std::upper_bound(starts_.begin(), end, position);
    if (after == starts_.begin()) return 0;
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::pair<std::size_t, std::size_t> ListExtents::itemsIn(double minimum, double maximum) const {
    const std::size_t items = count();
    if (items == 0 || maximum <= minimum || maximum <= 0 || minimum >= total()) return {0, 0};
    std::size_t first = itemAt(minimum);
    // An item that ends exactly where the range begins does not intersect it, nor one in a gap before it.
    while (first < items && end(first) <= minimum) ++first;
    // The first start at or past the maximum ends the range. With those extents, [12, 15) lies in
    // the gap: first moves to 1, last is 1 too, and the result is empty.
    const auto after = std::lower_bound(starts_.begin() + static_cast<std::ptrdiff_t>(first),
                                        starts_.begin() + static_cast<std::ptrdiff_t>(items), maximum);
    const auto last = static_cast<std::size_t>(after - starts_.begin());
    if (first >= last) return {0, 0};
    return {first, last};
}

AxisSpan shownPartThrough(double extent, const std::vector<AxisSpan>& boxes) {
    AxisSpan shown{0, extent};
    for (const auto& box : boxes) {
        shown.top = std::max(shown.top, box.top);
        shown.bottom = std::min(shown.bottom, box.bottom);
    }
    return shown;
}

ItemsAroundView ListExtents::itemsAroundView(double top, double bottom, ViewMargin margin) const {
    ItemsAroundView around{{}, {}, top, bottom};
    const auto [first, end] = itemsIn(top, bottom);
    around.shown = {first, end};
    const auto [marginFirst, marginEnd] = itemsIn(top - margin.extent, bottom + margin.extent);
    if (marginFirst >= marginEnd) return around;
    // The item margin counts on from what the extent margin reached; the comparison keeps the
    // unsigned subtraction from wrapping below zero.
    around.withMargin = {marginFirst > margin.items ? marginFirst - margin.items : 0,
                         std::min(count(), marginEnd + margin.items)};
    return around;
}

std::optional<std::size_t> ListExtents::nextToBuild(const ItemsAroundView& around,
                                                    const std::function<bool(std::size_t)>& isBuilt) const {
    std::optional<std::size_t> nearest;
    double nearestDistance = 0;
    for (std::size_t item = around.withMargin.first; item < around.withMargin.end; ++item) {
        if (around.shown.contains(item) || isBuilt(item)) continue;
        const double distance = end(item) <= around.top ? around.top - end(item) : start(item) - around.bottom;
        // Later items win ties, which favours the one after the view.
        if (!nearest || distance <= nearestDistance) {
            nearest = item;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace quiverleaf
