#include "Quiverleaf/Model/Foundation/SpokenText.h"

#include <array>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"

namespace quiverleaf {

namespace {
constexpr const char* kEllipsis = "\u2026";
}  // namespace

std::string spokenText(std::string_view text) {
    // U+2066 to U+2069 are E2 81 A6 to E2 81 A9 in UTF-8; no other character's encoding contains that run.
    std::string spoken;
    spoken.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at + 2 < text.size() && text[at] == '\xE2' && text[at + 1] == '\x81' &&
            static_cast<unsigned char>(text[at + 2]) >= 0xA6 && static_cast<unsigned char>(text[at + 2]) <= 0xA9) {
            at += 2;
            continue;
        }
        spoken += text[at];
    }
    return spoken;
}

std::string spokenTitle(std::string_view text, std::size_t maximumBytes) {
    const auto spoken = spokenText(text);
    if (spoken.size() <= maximumBytes) return spoken;
    const auto cut = shortenedAtTheEnd(spoken, maximumBytes);
    // The cut text ends in "…"; its last space before that ends the last whole word.
    const auto kept = std::string_view(cut).substr(0, cut.size() - std::string_view(kEllipsis).size());
    const auto space = kept.find_last_of(' ');
    if (space == std::string_view::npos || space == 0) return cut;
    auto title = std::string(kept.substr(0, space));
    while (!title.empty() && (title.back() == ' ' || title.back() == ',' || title.back() == ';')) title.pop_back();
    return title + kEllipsis;
}

std::string spokenSentences(std::string_view first, std::string_view second) {
    auto spoken = spokenText(first);
    while (!spoken.empty() && (spoken.back() == ' ' || spoken.back() == '\n')) spoken.pop_back();
    if (second.empty()) return spoken;
    if (spoken.empty()) return spokenText(second);
    // Marks that end a sentence in the scripts a page may be in: Latin, the ellipsis, CJK and Arabic.
    static constexpr std::array<std::string_view, 11> kSentenceEnds = {
        ".", "!", "?", ":", ";", "\u2026", "\u3002", "\uFF01", "\uFF1F", "\u061F", "\u06D4"};
    bool ended = false;
    for (const auto end : kSentenceEnds) ended = ended || spoken.ends_with(end);
    spoken += ended ? " " : ". ";
    spoken += spokenText(second);
    return spoken;
}

}  // namespace quiverleaf
