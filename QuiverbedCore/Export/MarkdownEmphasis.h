// Emphasis and strong emphasis in Markdown: where a reader lets a span of styled text open and close, and the
// delimiters that write it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quiverbed::SnapshotExporter {

// The first and last characters of a text as code points, which is how a Markdown reader looks at the
// neighbours of a delimiter.
std::string_view firstCharacter(std::string_view text);
std::string_view lastCharacter(std::string_view text);

// A stretch of inline text between two places where emphasis may open or close.
struct InlinePiece {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool white = false;      // white space only: never at the edge of a span
    bool lineBreak = false;  // a hard break: no span runs across it
};

// The pieces' texts with emphasis and strong-emphasis delimiters around the stretches of each style. Spans are
// properly nested and never run across a hard break; a span that a Markdown reader could not open or close between
// the characters around it (before and after the pieces: the text around them, empty at the edge of a line) is
// written as plain text.
std::string emphasized(const std::vector<InlinePiece>& pieces, std::string_view before, std::string_view after);

}  // namespace quiverbed::SnapshotExporter
