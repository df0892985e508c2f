// What a content item takes before it is built, at the width it gets: a line of text per so many characters.
// Close enough that the scrollbar barely moves as cells are built; the cell keeps what the reader looks at in
// place.
#pragma once

#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf::ContentHeightEstimates {

double item(const ContentItemView& view, double width);
double item(const ContentItemMeasure& item, double width);
// A cell at the table's cell width.
double cell(const ContentTableCell& cell);
// A line of a table, built or not: the tallest of its cells.
double tableLine(const ContentTableLineShape& line);

}  // namespace quiverleaf::ContentHeightEstimates
