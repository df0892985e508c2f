/*
 * Turns a stringised enumerator list into trimmed names in declaration order; toString and
 * fromString match names to enumerator values by position, so enumerators need the default
 * numbering from 0.
 */
#include "QuiverbedCore/Model/Enumeration.h"

namespace quiverbed::detail {

std::vector<std::string_view> splitCaseNames(std::string_view list) {
    std::vector<std::string_view> names;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!list.empty()) {
        auto comma = list.find(',');
        auto name = list.substr(0, comma);
        while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
        while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
        if (!name.empty()) names.push_back(name);
        // Without this exit after the last name, npos + 1 wraps to 0 and the loop never ends.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace quiverbed::detail
