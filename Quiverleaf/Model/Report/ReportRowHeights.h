// The heights of the report list's rows, measured or estimated, and where each row starts. A top is summed only
// up to the rows asked for, and a height that changes invalidates only the tops below it: the list asks for tops
// on every layout and scroll, and a report has thousands of rows.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quiverleaf {

class ReportRowHeights {
public:
    // Rows of the given heights, none of them measured.
    void assign(std::vector<double> heights);
    std::size_t count() const { return heights_.size(); }
    double height(std::size_t row) const { return heights_[row]; }
    bool isMeasured(std::size_t row) const { return measured_[row]; }
    // The height a row measured; a height never below zero.
    void setMeasured(std::size_t row, double height);
    // Every measurement keeps its height as an estimate: the width changed, and rows measure again.
    void forgetMeasurements();

    // The top of the row; the top of count() is the height of all rows.
    double top(std::size_t row) const;
    double total() const { return top(count()); }
    // The row holding y: the first row for y above the first, the last one for y past the end.
    std::size_t rowAt(double y) const;
    // The rows that intersect [minY, maxY), as [first, end); empty when none.
    std::pair<std::size_t, std::size_t> rowsIn(double minY, double maxY) const;

private:
    void updateTops() const;

    std::vector<double> heights_;
    std::vector<bool> measured_;
    mutable std::vector<double> tops_{0.0};  // tops_[i] is the top of row i; tops_[count] the total
    mutable std::size_t topsValidUpTo_ = 0;  // tops_[0 ... topsValidUpTo_] are current
};

} // namespace quiverleaf
