// What a report row offers in its menu (the context-menu key or Shift+F10) beyond the controls it shows: a content
// item's and a heading's markup, which their right-click menus and markup labels open too. Rows that declare none
// offer their secondary controls.
#pragma once

#include <string>
#include <vector>

#include "Quiverleaf/Model/Report/ReaderReportRow.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

struct ReportRowAction {
    std::string title;
    ReaderSelection inspected;  // what the markup inspector opens

    bool operator==(const ReportRowAction&) const = default;
};

std::vector<ReportRowAction> reportRowActions(const ReaderReportRow& row);

}  // namespace quiverleaf
