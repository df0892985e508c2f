#include "Quiverleaf/Model/Report/Content/SpokenContent.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/SpokenStyledText.h"
#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"

namespace quiverleaf::SpokenContent {

namespace {

// Interface-text keys.
constexpr const char* kTable = "Table";
constexpr CountedText kRows{"%lld row", "%lld rows"};
constexpr CountedText kColumns{"%lld column", "%lld columns"};
constexpr const char* kHeaderAndCell = "%@: %@";
constexpr const char* kEmptyLine = "Empty row";
constexpr const char* kLinePlace = "Table row %lld of %lld";

// A first line of header cells only names the columns below it. One header cell over a wider table is the table's
// title (an infobox's name or picture spanning its width), not the first column's name.
bool namesColumns(const ContentTable& table) {
    if (table.lineCount() < 2 || table.lines->shape(0).cells.empty()) return false;
    const auto& cells = table.lines->shape(0).cells;
    if (cells.size() == 1 && columnCount(table) > 1) return false;
    return std::all_of(cells.begin(), cells.end(), [](const ContentTableLineShape::Cell& cell) { return cell.header; });
}

// A line that starts with a header cell followed by data names what the rest of it gives ("Area", "48,200 km²").
bool ledByHeader(const std::vector<ContentTableCell>& cells) {
    return cells.size() >= 2 && cells.front().header &&
           std::any_of(cells.begin() + 1, cells.end(), [](const ContentTableCell& cell) { return !cell.header; });
}

// The words of the cells from `first` on, one sentence each, the empty ones left out.
std::string cellsText(const std::vector<ContentTableCell>& cells, std::size_t first) {
    std::string text;
    for (std::size_t column = first; column < cells.size(); ++column) {
        text = spokenSentences(text, cellText(cells[column]));
    }
    return text;
}

}  // namespace

std::string itemText(const ContentItemView& item) {
    return std::visit(
        [](const auto& body) -> std::string {
            using Case = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) return body.text ? spokenWords(*body.text) : "";
            if constexpr (std::is_same_v<Case, ContentImageRow>) {
                return body.image ? readerDescription(body.image->alt) : "";
            }
            if constexpr (std::is_same_v<Case, ContentTable>) {
                std::string text;
                for (const auto& nested : body.items) text = spokenSentences(text, itemText(nested));
                for (std::size_t line = 0; line < body.lineCount(); ++line)
                    text = spokenSentences(text, tableLine(body, line));
                return text;
            }
        },
        item.body);
}

std::string cellText(const ContentTableCell& cell) {
    std::string text;
    for (const auto& item : cell.items) text = spokenSentences(text, itemText(item));
    return text;
}

std::size_t columnCount(const ContentTable& table) {
    std::size_t columns = 0;
    for (std::size_t line = 0; line < table.lineCount(); ++line)
        columns = std::max(columns, table.lines->shape(line).cells.size());
    return columns;
}

std::string tableSummary(const ContentTable& table) {
    const auto size = L10n::string(kTable) + ", " +
                      localizedCount(kRows, static_cast<std::int64_t>(TableRowsShown::shown(table).size())) + ", " +
                      localizedCount(kColumns, static_cast<std::int64_t>(columnCount(table)));
    // The table's own words outside its lines, its caption, are shown under its badge and are no stop of their own.
    std::string own;
    for (const auto& item : table.items) own = spokenSentences(own, itemText(item));
    return spokenSentences(size, own);
}

std::string tableLine(const ContentTable& table, std::size_t line) {
    if (line >= table.lineCount()) return {};
    const auto& cells = table.lines->row(line).cells;
    if (line > 0 && namesColumns(table)) {
        const auto& headers = table.lines->row(0).cells;
        std::string text;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            auto said = cellText(cells[column]);
            if (said.empty()) continue;
            const auto header = column < headers.size() ? cellText(headers[column]) : std::string();
            if (!header.empty()) said = localizedFormat(kHeaderAndCell, {header, said});
            text = spokenSentences(text, said);
        }
        return text;
    }
    if (ledByHeader(cells)) {
        const auto header = cellText(cells.front());
        const auto rest = cellsText(cells, 1);
        if (!header.empty() && !rest.empty()) return localizedFormat(kHeaderAndCell, {header, rest});
    }
    return cellsText(cells, 0);
}

std::string tableLineName(const ContentTable& table, std::size_t line) {
    auto text = tableLine(table, line);
    return text.empty() ? L10n::string(kEmptyLine) : text;
}

std::string tableLinePlace(std::size_t line, std::size_t count) {
    return localizedFormat(kLinePlace, {static_cast<std::int64_t>(line + 1), static_cast<std::int64_t>(count)});
}

}  // namespace quiverleaf::SpokenContent
