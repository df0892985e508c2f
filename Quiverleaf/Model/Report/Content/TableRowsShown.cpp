#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"

#include <algorithm>
#include <string_view>

namespace quiverleaf::TableRowsShown {

namespace {

// Blank: white space alone, the no-break spaces pages fill empty cells with among it.
bool blank(std::string_view text) {
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, kNoBreakSpace.size()) == kNoBreakSpace) at += kNoBreakSpace.size();
        else if (std::string_view(" \t\r\n\f").find(text[at]) != std::string_view::npos) ++at;
        else return false;
    }
    return true;
}

bool itemShows(const ContentItemMeasure& item) {
    return (item.text && !blank(item.text->text)) || item.image != nullptr || item.table != nullptr;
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
