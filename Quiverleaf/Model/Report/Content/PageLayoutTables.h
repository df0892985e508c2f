// Tables a page lays itself out with rather than tables of data: a cell holding paragraphs, headings or tables
// rather than its own text alone. Such a table wraps its text in whatever width it gets rather than scroll, and is
// read as the page it lays out, block by block, rather than line by line under column headers.
#pragma once

#include "Quiverleaf/Model/Report/Content/ContentRows.h"

namespace quiverleaf::PageLayoutTables {

bool laysOutPage(const ContentTable& table);

}  // namespace quiverleaf::PageLayoutTables
