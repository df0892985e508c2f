// The lines of a table a sighted reader sees: not those the page hides, nor those with nothing in them. The others
// are no stops for a screen reader: it would say "Empty row" where the eye sees nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf::TableRowsShown {

// Whether anything of the line shows: a text that is not blank, an image, a table.
bool hasContent(const ContentTableLineShape& line);
// The indices of the table's lines a reader sees, in order.
std::vector<std::size_t> shown(const ContentTable& table);

}  // namespace quiverleaf::TableRowsShown
