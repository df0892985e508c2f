// How a table's width is shared among its columns. While the width has room every column has its content's one-line
// width; a table whose content wants more fills the width: the columns of short texts keep them whole and those of
// long texts share the rest by their length, as a browser shares it. Narrower still, the columns give up first their
// long texts' lines, then their words, the longest first, down to the least each can show its text in. A table that lays a page
// out stops there; a table of data scrolls sideways instead once its columns would wrap what they need whole.
#pragma once

#include <vector>

namespace quiverleaf {

// What a column's content asks for, in pixels, its cell's frame included: `least`, the width below which its text
// cannot wrap (its frame and labels, a few characters); `word`, its longest word whole; `natural`, its widest line
// unwrapped.
struct ColumnNeed {
    double least = 0;
    double word = 0;
    double natural = 0;

    bool operator==(const ColumnNeed&) const = default;
};

namespace TableColumnWidths {

// A text up to this wide beyond the column's least keeps its line whole before any long text takes more.
constexpr double kReadableFloor = 100;

// What the column needs to be read without effort: its longest word, and its text whole up to the floor.
double needed(const ColumnNeed& need);
// The sums of the columns' least and needed widths: where a table that lays a page out, and a table of data, start
// to scroll.
int leastWidth(const std::vector<ColumnNeed>& needs);
int neededWidth(const std::vector<ColumnNeed>& needs);
// Each column's width in `available`, in whole pixels adding up to `available` when the content wants that much and
// fits in it, to less when everything fits unwrapped, and each at its least when even that does not fit.
std::vector<int> allocate(const std::vector<ColumnNeed>& needs, int available);

}  // namespace TableColumnWidths

}  // namespace quiverleaf
