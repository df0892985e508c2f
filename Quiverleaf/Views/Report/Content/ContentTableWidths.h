// What a table's columns ask for before any of its cells is built, read from their text: a long table's cells are
// built as they come into view, and its columns must not change width as they do.
#pragma once

#include <vector>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Model/Report/Content/TableColumnWidths.h"

namespace quiverleaf::ContentTableWidths {

// An item's needs at the font sizes it is drawn with.
ColumnNeed item(const ContentItemView& view);
ColumnNeed item(const ContentItemMeasure& item);
// Each column's needs, the cell's margins and frame included: the most any of its cells needs.
std::vector<ColumnNeed> columns(const ContentTable& table);
// The width below which the table scrolls sideways, standing in the report itself: a table in a cell squeezes to
// its columns' least, as does one that lays a page out (PageLayoutTables).
int scrollWidth(const ContentTable& table, const std::vector<ColumnNeed>& columns);

}  // namespace quiverleaf::ContentTableWidths
