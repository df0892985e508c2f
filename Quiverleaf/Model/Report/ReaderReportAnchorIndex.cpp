#include "Quiverleaf/Model/Report/ReaderReportAnchorIndex.h"

namespace quiverleaf {

namespace {

const quiverbed::ChildPath* domPath(const EvidenceReference& evidence) {
    const auto* dom = std::get_if<EvidenceReference::DOM>(&evidence.value);
    return dom ? &dom->childPath : nullptr;
}

struct TableRow {
    std::size_t row;
    const quiverbed::ChildPath* path;
};

// A content row showing a table block that points into the document: the only rows that can hold other items.
std::optional<TableRow> tableRow(const ReportRow& row, std::size_t index) {
    const auto* content = std::get_if<ReportRow::Content>(&row.value);
    if (!content) return std::nullopt;
    const auto* block = content->item.asBlock();
    if (!block || !std::holds_alternative<ContentBlock::Kind::Table>(block->block().kind.value)) return std::nullopt;
    const auto* path = domPath(block->block().evidence);
    if (!path) return std::nullopt;
    return TableRow{index, path};
}

} // namespace

ReaderReportAnchorIndex::ReaderReportAnchorIndex(const std::vector<ReportRow>& rows,
                                                 const std::vector<ReaderContentItem>& items) {
    rowIDs.reserve(rows.size());
    panes.reserve(rows.size());
    rowsByAnchor.reserve(rows.size());
    std::vector<TableRow> tables;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowIDs.push_back(rows[i].id());
        panes.push_back(rows[i].pane());
        // A repeated id keeps its first row.
        rowsByAnchor.try_emplace(rowIDs.back(), i);
        if (auto table = tableRow(rows[i], i)) tables.push_back(*table);
    }
    if (tables.empty()) return;

    for (const auto& item : items) {
        auto id = item.id();
        if (rowsByAnchor.contains(id)) continue;
        const auto* path = domPath(item.evidence());
        if (!path) continue;
        for (const auto& table : tables) {
            if (path->startsWith(*table.path)) {
                rowsByAnchor.emplace(std::move(id), table.row);
                break;
            }
        }
    }
}

} // namespace quiverleaf
