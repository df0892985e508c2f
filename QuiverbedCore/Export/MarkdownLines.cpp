/*
 * Keeps a text on one Markdown line, or cuts it where lines end. singleLine returns a new string,
 * while the two split functions return views into the caller's text, which must outlive them. Both
 * splitters give at least one piece: an empty text gives one empty piece, and a text that ends at
 * a split point has an empty last piece.
 */
#include "QuiverbedCore/Export/MarkdownLines.h"

#include <algorithm>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

// The line breaks of the trimming rule: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

}  // namespace

std::string singleLine(std::string_view text) {
    // Most texts hold no line break at all.
    const bool mayBreak = text.find_first_of("\n\v\f\r") != std::string_view::npos ||
                          text.find("\u0085") != std::string_view::npos ||
                          text.find("\u2028") != std::string_view::npos ||
                          text.find("\u2029") != std::string_view::npos;
    // The quick test must look for the same code points as isLineBreak, or a text with the one
    // left out would come back unchanged.
    if (!mayBreak) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::string stretch;
    bool breaks = false;
    for (auto character : graphemeClusters(text)) {
        const auto scalars = toScalars(character);
        const bool white = std::all_of(scalars.begin(), scalars.end(), isUnicodeWhiteSpace);
        if (white) {
            stretch += character;
            breaks = breaks || std::any_of(scalars.begin(), scalars.end(), isLineBreak);
            continue;
        }
        // A stretch is settled only when text follows it or the text ends: "a \n b" becomes "a b",
        // while "a  b" keeps both blanks.
        result += breaks ? std::string(" ") : stretch;
        stretch.clear();
        breaks = false;
        result += character;
    }
    result += breaks ? std::string(" ") : stretch;
    return result;
}

std::vector<std::string_view> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb\nc" gives "a\r\nb" and "c".
        if (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r')) {
            segments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    segments.push_back(text.substr(start));
    return segments;
}

std::vector<std::string_view> splitAtLineEndings(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the line feed of a pair, which would otherwise add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

}  // namespace quiverbed::SnapshotExporter
