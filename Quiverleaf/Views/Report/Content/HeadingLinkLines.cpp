#include "Quiverleaf/Views/Report/Content/HeadingLinkLines.h"

#include <algorithm>

namespace quiverleaf {

namespace {

// The spans over the bytes [start, end), counted from start.
StyledText slice(const StyledText& text, std::size_t start, std::size_t end) {
    StyledText piece;
    piece.text = text.text.substr(start, end - start);
    for (const auto& span : text.spans) {
        const auto from = std::max(span.start, start);
        const auto to = std::min(span.end, end);
        if (from < to) piece.spans.push_back({from - start, to - start, span.style});
    }
    return piece;
}

}  // namespace

HeadingLinkLines headingLinkLines(const StyledText& text) {
    const auto first = std::find_if(text.spans.begin(), text.spans.end(),
                                    [](const StyledSpan& span) { return span.style.annotation; });
    // The notes start at the line break before the first address, once the words are over.
    if (first == text.spans.begin() || first == text.spans.end()) return {text, std::nullopt};
    const auto& lineBreak = *(first - 1);
    if (lineBreak.style.annotation || text.spanText(lineBreak) != "\n") return {text, std::nullopt};
    const bool wordsAfter = std::any_of(first, text.spans.end(), [&](const StyledSpan& span) {
        return !span.style.annotation && text.spanText(span).find_first_not_of(" \n") != std::string_view::npos;
    });
    if (wordsAfter) return {text, std::nullopt};
    return {slice(text, 0, lineBreak.start), slice(text, lineBreak.end, text.text.size())};
}

}  // namespace quiverleaf
