/*
 * Collects the ids of nested anchors inside a piece of content, depth first and in the order met.
 * Rows lead to cells, cells to items, and an item holding a table to that table's items and lines.
 * Repeated ids are kept.
 */
#include "Quiverleaf/Views/Report/Content/ContentAnchorIDs.h"

#include <iterator>

namespace quiverleaf::ContentAnchorIDs {

namespace {

// Declared ahead because the cell overload calls it before its definition.
void add(const ContentItemView& view, std::vector<std::string>& ids);

void add(const ContentTableCell& cell, std::vector<std::string>& ids) {
    for (const auto& item : cell.items) add(item, ids);
}

void add(const ContentTableRow& row, std::vector<std::string>& ids) {
    for (const auto& cell : row.cells) add(cell, ids);
}

void add(const ContentItemView& view, std::vector<std::string>& ids) {
    // An item's own id comes before those found inside it.
    if (view.nestedAnchor) ids.push_back(view.id);
    const auto* table = std::get_if<ContentTable>(&view.body);
    if (!table) return;
    for (const auto& item : table->items) add(item, ids);
    // Its lines' without building them.
    for (std::size_t line = 0; line < table->lineCount(); ++line) {
        // The list is local to this pass, so its strings can be moved out.
        auto inLine = table->lines->anchorIDs(line);
        ids.insert(ids.end(), std::make_move_iterator(inLine.begin()), std::make_move_iterator(inLine.end()));
    }
}

template <typename Part>
std::vector<std::string> collected(const Part& part) {
    std::vector<std::string> ids;
    add(part, ids);
    return ids;
}

}  // namespace

std::vector<std::string> of(const ContentItemView& item) { return collected(item); }
std::vector<std::string> of(const ContentTableRow& row) { return collected(row); }
// Asks the line source directly, so the table must have one.
std::vector<std::string> of(const ContentTable& table, std::size_t line) { return table.lines->anchorIDs(line); }
std::vector<std::string> of(const ContentTableCell& cell) { return collected(cell); }

}  // namespace quiverleaf::ContentAnchorIDs
