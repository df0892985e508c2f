/*
 * Decides whether a block is hidden from two things it carries: the visibility hints already
 * recorded on it, then any inline style among its attributes. The style is split into declarations
 * by a small scan, and the first one that hides settles the answer.
 */
#include "Quiverleaf/Model/Report/Content/PageHiddenElements.h"

#include <algorithm>
#include <string_view>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf::PageHiddenElements {

using quiverbed::ContentBlock;
using quiverbed::HTMLAttribute;
using quiverbed::toLowercase;

namespace {

constexpr std::string_view kStyleAttribute = "style";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f");
    // Text of blanks alone would otherwise pass npos to substr, which throws std::out_of_range.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
}

// `display: none` or `visibility: hidden` (or `collapse`) among the declarations, `!important` or not.
bool styleHides(const std::string& style) {
    // Every view in the loop points into this lowercased copy, so it has to outlive them.
    const auto lowered = toLowercase(style);
    std::string_view rest = lowered;
    while (!rest.empty()) {
        const auto end = std::min(rest.find(';'), rest.size());
        const auto declaration = rest.substr(0, end);
        // The last declaration may lack its semicolon: for "top:0" end is 5, and removing 6
        // characters would be undefined behaviour.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos) continue;
        const auto property = trimmed(declaration.substr(0, colon));
        auto value = trimmed(declaration.substr(colon + 1));
        // "none !important" is cut at the "!" and trimmed again, leaving "none".
        if (const auto important = value.find('!'); important != std::string_view::npos)
            value = trimmed(value.substr(0, important));
        if ((property == "display" && value == "none") ||
            (property == "visibility" && (value == "hidden" || value == "collapse")))
            return true;
    }
    return false;
}

}  // namespace

bool hiddenByThePage(const ContentBlock& block) {
    using Hint = ContentBlock::VisibilityHint;
    if (std::any_of(block.visibilityHints.begin(), block.visibilityHints.end(),
                    [](Hint hint) { return hint == Hint::hiddenAttribute || hint == Hint::ariaHidden; }))
        return true;
    return std::any_of(block.attributes.begin(), block.attributes.end(), [](const HTMLAttribute& attribute) {
        return toLowercase(attribute.name) == kStyleAttribute && styleHides(attribute.value);
    });
}

}  // namespace quiverleaf::PageHiddenElements
