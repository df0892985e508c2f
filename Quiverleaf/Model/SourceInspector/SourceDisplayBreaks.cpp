/*
 * Splits overlong lines at byte offsets, then copies the source byte by byte, adding a line feed
 * at each offset and a visible sign for each NUL. The copy walks source and breaks in step, which
 * works because the breaks ascend.
 */
#include "Quiverleaf/Model/SourceInspector/SourceDisplayBreaks.h"

namespace quiverleaf {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool endsAPiece(char c) { return c == '>' || c == ' ' || c == '\t'; }

// Where a piece starting at `start` ends, for a line that goes on past start + maximum.
std::size_t pieceEnd(std::string_view text, std::size_t start, std::size_t maximum) {
    const std::size_t limit = start + maximum;
    for (std::size_t at = limit; at > start + maximum / 2; --at) {
        if (endsAPiece(text[at - 1])) return at;
    }
    // Backs off from a continuation byte towards the start of its character; stopping at start + 1
    // keeps the piece from being empty, so the caller's loop moves on.
    std::size_t at = limit;
    while (at > start + 1 && isContinuationByte(text[at])) --at;
    return at;
}

}  // namespace

std::vector<std::size_t> sourceDisplayBreaks(std::string_view text, std::size_t maximum) {
    std::vector<std::size_t> breaks;
    // A zero maximum would make pieceEnd return its own start, and the inner loop below would not
    // end.
    if (maximum == 0) return breaks;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        auto lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::size_t start = lineStart;
        // With a maximum of 4096, a line of 10000 ASCII letters breaks at 4096 and 8192, leaving
        // 1808.
        while (lineEnd - start > maximum) {
            start = pieceEnd(text, start, maximum);
            breaks.push_back(start);
        }
        lineStart = lineEnd + 1;
    }
    return breaks;
}

SourceDisplayText sourceDisplayText(std::string_view source, std::size_t maximum) {
    SourceDisplayText shown;
    shown.text.reserve(source.size());
    const auto breaks = sourceDisplayBreaks(source, maximum);
    auto nextBreak = breaks.begin();
    std::size_t characters = 0;
    for (std::size_t at = 0; at < source.size(); ++at) {
        if (nextBreak != breaks.end() && *nextBreak == at) {
            // An inserted line feed is itself a character, so later offsets count it: "ab", NUL,
            // "c" with a maximum of 2 gives break offset 2 and NUL offset 3.
            shown.breakOffsets.push_back(characters++);
            shown.text += '\n';
            ++nextBreak;
        }
        const char c = source[at];
        if (c == '\0') {
            shown.nulOffsets.push_back(characters++);
            shown.text += kNulReplacement;
            continue;
        }
        if (!isContinuationByte(c)) ++characters;
        shown.text += c;
    }
    return shown;
}

}  // namespace quiverleaf
