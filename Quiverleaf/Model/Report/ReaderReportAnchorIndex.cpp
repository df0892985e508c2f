#include "Quiverleaf/Model/Report/ReaderReportAnchorIndex.h"

#include <algorithm>
#include <optional>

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

using Path = std::vector<std::int64_t>;

bool startsWith(const Path& path, const Path& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The table rows by their tables' child paths, sorted, so that the rows around an item are found by a binary search
// rather than by trying every table for every item.
class TablesByPath {
public:
    explicit TablesByPath(const std::vector<TableRow>& rows) {
        for (const auto& row : rows) tables_.push_back({row.path->indexes(), row.row, row.row, kNone});
        std::sort(tables_.begin(), tables_.end(), [](const Table& a, const Table& b) {
            return a.path < b.path || (a.path == b.path && a.row < b.row);
        });
        // Tables of the same path are one: the first row stands for it.
        tables_.erase(std::unique(tables_.begin(), tables_.end(),
                                  [](const Table& a, const Table& b) { return a.path == b.path; }),
                      tables_.end());
        // Each table's nearest enclosing table, and the first row among it and the tables around it.
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < tables_.size(); ++i) {
            while (!open.empty() && !startsWith(tables_[i].path, tables_[open.back()].path)) open.pop_back();
            if (!open.empty()) {
                tables_[i].enclosing = open.back();
                tables_[i].firstRow = std::min(tables_[i].row, tables_[open.back()].firstRow);
            }
            open.push_back(i);
        }
    }

    // The first row whose table's path is a prefix of the path: the tables around the path are the last table not
    // after it, or the nearest table around that one which is a prefix, and every table around that.
    std::optional<std::size_t> firstRowAround(const Path& path) const {
        auto after = std::upper_bound(tables_.begin(), tables_.end(), path,
                                      [](const Path& value, const Table& table) { return value < table.path; });
        if (after == tables_.begin()) return std::nullopt;
        std::size_t at = static_cast<std::size_t>(after - tables_.begin()) - 1;
        while (at != kNone && !startsWith(path, tables_[at].path)) at = tables_[at].enclosing;
        if (at == kNone) return std::nullopt;
        return tables_[at].firstRow;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Table {
        Path path;
        std::size_t row;
        std::size_t firstRow;
        std::size_t enclosing;
    };
    std::vector<Table> tables_;
};

} // namespace

ReaderReportAnchorIndex::ReaderReportAnchorIndex(const std::vector<ReportRow>& rows,
                                                 const std::vector<ReaderContentItem>& items) {
    const std::hash<std::string_view> hash;
    rowIDs.reserve(rows.size());
    panes.reserve(rows.size());
    byHash_.reserve(rows.size());
    std::vector<TableRow> tables;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rowIDs.push_back(rows[i].id());
        panes.push_back(rows[i].pane());
        byHash_.emplace_back(hash(rowIDs.back()), i);
        if (auto table = tableRow(rows[i], i)) tables.push_back(*table);
    }
    std::sort(byHash_.begin(), byHash_.end());
    if (tables.empty()) return;

    const TablesByPath byPath(tables);
    const std::size_t rowAnchors = byHash_.size();
    for (const auto& item : items) {
        auto id = item.id();
        if (find(byHash_.begin(), byHash_.begin() + static_cast<std::ptrdiff_t>(rowAnchors), id) != byHash_.end())
            continue;
        const auto* path = domPath(item.evidence());
        if (!path) continue;
        if (auto row = byPath.firstRowAround(path->indexes())) {
            // Placed after every row, and after the nested anchors before it: the first of a repeated id wins.
            byHash_.emplace_back(hash(id), rows.size() + nestedIDs_.size());
            nestedIDs_.push_back(std::move(id));
            nestedRows_.push_back(*row);
        }
    }
    std::sort(byHash_.begin(), byHash_.end());
}

std::string_view ReaderReportAnchorIndex::idAt(std::size_t place) const {
    return place < rowIDs.size() ? std::string_view(rowIDs[place]) : std::string_view(nestedIDs_[place - rowIDs.size()]);
}

ReaderReportAnchorIndex::Places::const_iterator ReaderReportAnchorIndex::find(Places::const_iterator begin,
                                                                             Places::const_iterator end,
                                                                             std::string_view anchor) const {
    const std::size_t hash = std::hash<std::string_view>{}(anchor);
    for (auto at = std::lower_bound(begin, end, std::pair{hash, std::size_t{0}}); at != end && at->first == hash;
         ++at) {
        if (idAt(at->second) == anchor) return at;
    }
    return byHash_.end();
}

std::optional<std::size_t> ReaderReportAnchorIndex::rowOf(std::string_view anchor) const {
    const auto at = find(byHash_.begin(), byHash_.end(), anchor);
    if (at == byHash_.end()) return std::nullopt;
    return at->second < rowIDs.size() ? at->second : nestedRows_[at->second - rowIDs.size()];
}

std::unordered_map<std::string, std::size_t> ReaderReportAnchorIndex::rowsByAnchor() const {
    std::unordered_map<std::string, std::size_t> all;
    for (const auto& [hash, place] : byHash_) {
        const std::string id(idAt(place));
        if (!all.contains(id)) all.emplace(id, *rowOf(id));
    }
    return all;
}

} // namespace quiverleaf
