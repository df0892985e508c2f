#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <variant>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf::TableRowsShown {

using quiverbed::HTMLAttribute;
using quiverbed::toLowercase;

namespace {

constexpr std::string_view kStyleAttribute = "style";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
}

// `display: none` or `visibility: hidden` (or `collapse`) among the declarations, `!important` or not.
bool styleHides(const std::string& style) {
    const auto lowered = toLowercase(style);
    std::string_view rest = lowered;
    while (!rest.empty()) {
        const auto end = std::min(rest.find(';'), rest.size());
        const auto declaration = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos) continue;
        const auto property = trimmed(declaration.substr(0, colon));
        auto value = trimmed(declaration.substr(colon + 1));
        if (const auto important = value.find('!'); important != std::string_view::npos)
            value = trimmed(value.substr(0, important));
        if ((property == "display" && value == "none") ||
            (property == "visibility" && (value == "hidden" || value == "collapse")))
            return true;
    }
    return false;
}

// Blank: white space alone, the no-break spaces pages fill empty cells with among it.
bool blank(std::string_view text) {
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, kNoBreakSpace.size()) == kNoBreakSpace) at += kNoBreakSpace.size();
        else if (std::string_view(" \t\r\n\f").find(text[at]) != std::string_view::npos) ++at;
        else return false;
    }
    return true;
}

bool itemShows(const ContentItemView& item) {
    return std::visit(
        [](const auto& body) -> bool {
            using Case = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) {
                return body.text && !blank(body.text->text);
            }
            if constexpr (std::is_same_v<Case, ContentImageRow>) return body.image != nullptr;
            if constexpr (std::is_same_v<Case, ContentTable>) return true;
        },
        item.body);
}

}  // namespace

bool hiddenByThePage(const ContentBlock& row) {
    using Hint = ContentBlock::VisibilityHint;
    if (std::any_of(row.visibilityHints.begin(), row.visibilityHints.end(),
                    [](Hint hint) { return hint == Hint::hiddenAttribute || hint == Hint::ariaHidden; }))
        return true;
    return std::any_of(row.attributes.begin(), row.attributes.end(), [](const HTMLAttribute& attribute) {
        return toLowercase(attribute.name) == kStyleAttribute && styleHides(attribute.value);
    });
}

bool hasContent(const ContentTableRow& row) {
    return std::any_of(row.cells.begin(), row.cells.end(), [](const ContentTableCell& cell) {
        return std::any_of(cell.items.begin(), cell.items.end(), itemShows);
    });
}

std::vector<std::size_t> shown(const ContentTable& table) {
    std::vector<std::size_t> lines;
    for (std::size_t line = 0; line < table.rows.size(); ++line) {
        if (!table.rows[line].hiddenByThePage && hasContent(table.rows[line])) lines.push_back(line);
    }
    return lines;
}

}  // namespace quiverleaf::TableRowsShown
