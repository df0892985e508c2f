#pragma once

#include <optional>
#include <string>
#include <string_view>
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

    ReaderReportAnchorIndex() = default;
    // items: every content item that passes the report's filters, nested ones included, in presentation order.
    ReaderReportAnchorIndex(const std::vector<ReportRow>& rows, const std::vector<ReaderContentItem>& items);

    // The row holding the anchor: a repeated id keeps its first row.
    std::optional<std::size_t> rowOf(std::string_view anchor) const;
    // Every anchor with its row, as rowOf answers.
    std::unordered_map<std::string, std::size_t> rowsByAnchor() const;

    bool operator==(const ReaderReportAnchorIndex&) const = default;

private:
    // The anchors inside rows, each with the row holding it.
    std::vector<std::string> nestedIDs_;
    std::vector<std::size_t> nestedRows_;
    // Every anchor by the hash of its id, sorted by hash, then by place: a row's own id is its index in rowIDs, a
    // nested anchor's rowIDs.size() plus its index among them. One list, not a table keyed by copies of the ids:
    // a long report has tens of thousands of rows, and is indexed again at each evaluation.
    using Places = std::vector<std::pair<std::size_t, std::size_t>>;
    Places byHash_;

    std::string_view idAt(std::size_t place) const;
    // The first place of the anchor among a sorted stretch of byHash_; byHash_.end() when it is not there.
    Places::const_iterator find(Places::const_iterator begin, Places::const_iterator end, std::string_view anchor) const;
};

} // namespace quiverleaf
