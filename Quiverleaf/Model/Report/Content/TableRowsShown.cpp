/*
 * Picks a table's visible lines from their measured shapes, without asking for the rows: the page
 * must not hide the line, and at least one item in its cells must show.
 */
#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"

#include <algorithm>
#include <string_view>

namespace quiverleaf::TableRowsShown {

namespace {

bool itemShows(const ContentItemMeasure& item) {
    // An image or nested table counts by being present; only text is asked whether it shows.
    return (item.text && item.text->shows) || item.image != nullptr || item.table != nullptr;
}

}  // namespace

bool hasContent(const ContentTableLineShape& line) {
    return std::any_of(line.cells.begin(), line.cells.end(), [](const ContentTableLineShape::Cell& cell) {
        return std::any_of(cell.items.begin(), cell.items.end(), itemShows);
    });
}

std::vector<std::size_t> shown(const ContentTable& table) {
    std::vector<std::size_t> lines;
    for (std::size_t line = 0; line < table.lineCount(); ++line) {
        const auto& shape = table.lines->shape(line);
        if (!shape.hiddenByThePage && hasContent(shape)) lines.push_back(line);
    }
    return lines;
}

}  // namespace quiverleaf::TableRowsShown
