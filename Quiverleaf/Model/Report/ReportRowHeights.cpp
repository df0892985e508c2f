/*
 * Answers where rows start and which rows a vertical range touches, from a list of heights and its
 * running sums. Changes only lower the mark up to which the sums are current; the next query that
 * needs more sums everything from that mark to the end. The queries are const yet write the
 * mutable sums, so concurrent reads are not independent.
 */
#include "Quiverleaf/Model/Report/ReportRowHeights.h"

#include <algorithm>

namespace quiverleaf {

void ReportRowHeights::assign(std::vector<double> heights) {
    heights_ = std::move(heights);
    for (auto& height : heights_) height = std::max(0.0, height);
    measured_.assign(heights_.size(), false);
    tops_.assign(heights_.size() + 1, 0);
    topsValidUpTo_ = 0;
}

void ReportRowHeights::setMeasured(std::size_t row, double height) {
    measured_[row] = true;
    height = std::max(0.0, height);
    if (heights_[row] == height) return;
    heights_[row] = height;
    // The row's own top depends only on the rows above it, so it stays current: a change to row 2
    // makes tops 3 and up stale.
    topsValidUpTo_ = std::min(topsValidUpTo_, row);
}

void ReportRowHeights::forgetMeasurements() { std::fill(measured_.begin(), measured_.end(), false); }

double ReportRowHeights::top(std::size_t row) const {
    if (row > topsValidUpTo_) updateTops();
    return tops_[row];
}

void ReportRowHeights::updateTops() const {
    for (std::size_t row = topsValidUpTo_; row < heights_.size(); ++row) tops_[row + 1] = tops_[row] + heights_[row];
    topsValidUpTo_ = heights_.size();
}

std::size_t ReportRowHeights::rowAt(double y) const {
    if (heights_.empty()) return 0;
    updateTops();
    const auto end = tops_.begin() + static_cast<std::ptrdiff_t>(heights_.size());
    // The search leaves out the total, so a y past the end gives the last row. Heights 10, 0, 20
    // have tops 0, 10, 10, and y = 10 gives row 2, past the empty row.
    const auto after = std::upper_bound(tops_.begin(), end, y);
    if (after == tops_.begin()) return 0;
    return static_cast<std::size_t>(after - tops_.begin()) - 1;
}

std::pair<std::size_t, std::size_t> ReportRowHeights::rowsIn(double minY, double maxY) const {
    const std::size_t rows = count();
    if (rows == 0 || maxY <= minY || maxY <= 0 || minY >= total()) return {0, 0};
    std::size_t first = rowAt(minY);
    // A row that ends exactly where the range begins does not intersect it.
    while (first < rows && top(first) + height(first) <= minY) ++first;
    // Reading tops_ directly is fine here because total() above has brought all sums up to date.
    // Heights 10, 20, 30 and the range [10, 30) give first = 1 and end = 2, as row 2 starts where
    // the range ends.
    const auto after = std::lower_bound(tops_.begin() + static_cast<std::ptrdiff_t>(first),
                                        tops_.begin() + static_cast<std::ptrdiff_t>(rows), maxY);
    const auto end = static_cast<std::size_t>(after - tops_.begin());
    if (first >= end) return {0, 0};
    return {first, end};
}

} // namespace quiverleaf
