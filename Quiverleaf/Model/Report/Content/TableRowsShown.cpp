#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <variant>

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

bool itemShows(const ContentItemView& item) {
    return std::visit(
        [](const auto& body) -> bool {
            using Case = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) {
                return body.text && !blank(body.text->text);
            }
            if constexpr (std::is_same_v<Case, ContentImageRow>) return body.image != nullptr;
            if constexpr (std::is_same_v<Case, ContentTable>) return true;
        },
        item.body);
}

}  // namespace

bool hasContent(const ContentTableRow& row) {
    return std::any_of(row.cells.begin(), row.cells.end(), [](const ContentTableCell& cell) {
        return std::any_of(cell.items.begin(), cell.items.end(), itemShows);
    });
}

std::vector<std::size_t> shown(const ContentTable& table) {
    std::vector<std::size_t> lines;
    for (std::size_t line = 0; line < table.rows.size(); ++line) {
        if (!table.rows[line].hiddenByThePage && hasContent(table.rows[line])) lines.push_back(line);
    }
    return lines;
}

}  // namespace quiverleaf::TableRowsShown
