/*
 * Scans the shapes of a table's lines and stops at the first cell flagged as holding more than its
 * text; a table without lines gives false.
 */
#include "Quiverleaf/Model/Report/Content/PageLayoutTables.h"

#include <algorithm>

namespace quiverleaf::PageLayoutTables {

bool laysOutPage(const ContentTable& table) {
    for (std::size_t line = 0; line < table.lineCount(); ++line) {
        const auto& cells = table.lines->shape(line).cells;
        if (std::any_of(cells.begin(), cells.end(), [](const auto& cell) { return cell.holdsMoreThanItsText; }))
            return true;
    }
    return false;
}

}  // namespace quiverleaf::PageLayoutTables
