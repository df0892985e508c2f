// What a report row offers in its menu (the context-menu key or Shift+F10) beyond the controls it shows: a content
// item's and a heading's markup, which their right-click menus and markup labels open too. Rows that declare none
// offer their secondary controls.
#pragma once

#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/ReportRow.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

struct ReportRowAction {
    std::string title;
    ReaderSelection inspected;  // what the markup inspector opens

    bool operator==(const ReportRowAction&) const = default;
};

std::vector<ReportRowAction> reportRowActions(const ReportRow& row);

// Whether the keys stop at the row. A content row of a block with nothing of its own to read (a list item whose
// words are in its paragraph, a list, a division) is no stop: a screen reader would say only its markup label.
bool isReadingStop(const ReportRow& row);
// The row's actions, then the markup of the rows passed over right above it, which hold it ("Inspect LI markup"):
// where the keyboard reaches them.
std::vector<ReportRowAction> reportRowActions(const std::vector<ReportRow>& rows, std::size_t row);

}  // namespace quiverleaf
