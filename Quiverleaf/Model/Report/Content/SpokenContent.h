// What a screen reader says of the Website Content section's items, computed without a toolkit: a table of data is
// read line by line, each line with its cells after their column's header, and its size on entry (a table that lays
// a page out is read block by block, each block as it would be outside it); an item's text is its words, the
// addresses of its links being their description.
#pragma once

#include <cstddef>
#include <string>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf::SpokenContent {

// The words an item shows: a block's text, an image's alternative text, a table's lines one after the other.
std::string itemText(const ContentItemView& item);
// The words of a cell's items, one sentence each.
std::string cellText(const ContentTableCell& cell);
// The columns of the table: its widest line's cells.
std::size_t columnCount(const ContentTable& table);
// What the table says as the reader comes to it: "Table, 73 rows, 4 columns", then its caption.
std::string tableSummary(const ContentTable& table);
// One line of the table as one sentence per cell, in order, empty cells left out. Below a first line of header
// cells, a cell says its column's header first ("Year: 1947. Title: Rope"), as a sighted reader looks up to it;
// without one, a line led by a header cell says it before the rest ("Area: 48,200 km²").
std::string tableLine(const ContentTable& table, std::size_t line);
// The line as its stop says it: its cells, or "Empty row" when none says anything.
std::string tableLineName(const ContentTable& table, std::size_t line);
// "Table row 3 of 73": where a line stands in its table, said after it.
std::string tableLinePlace(std::size_t line, std::size_t count);

}  // namespace quiverleaf::SpokenContent
