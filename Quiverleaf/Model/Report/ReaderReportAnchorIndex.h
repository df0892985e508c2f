#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Report/ReportRow.h"

namespace quiverleaf {

// The report's rows in order, the pane of each, and for every navigation target the row that holds it: each row
// id maps to its own row; a content item without a row maps to the first table row whose markup contains it.
struct ReaderReportAnchorIndex {
    std::vector<std::string> rowIDs;
    std::vector<ReaderPane> panes;
    std::unordered_map<std::string, std::size_t> rowsByAnchor;

    ReaderReportAnchorIndex() = default;
    // items: every content item that passes the report's filters, nested ones included, in presentation order.
    ReaderReportAnchorIndex(const std::vector<ReportRow>& rows, const std::vector<ReaderContentItem>& items);

    bool operator==(const ReaderReportAnchorIndex&) const = default;
};

} // namespace quiverleaf
