// Where the source view breaks a very long line for display. A text view lays out a whole line at once, so a
// page written as one line of megabytes would be laid out in one piece on every change; broken into pieces a
// few kilobytes long, only the pieces in view are laid out. The breaks are shown but never copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

inline constexpr std::size_t kSourceDisplayLineBytes = 4096;

// Byte offsets, ascending, before which a display break goes: none within a line of at most `maximum` bytes.
// A longer line breaks after its last ">" or white space in the second half of each piece, where there is
// one, so the break falls where a wrap would; otherwise at the character boundary at the piece's end.
std::vector<std::size_t> sourceDisplayBreaks(std::string_view text, std::size_t maximum = kSourceDisplayLineBytes);

// What a text view shows for a source: the display breaks as line feeds, and each NUL, which a text view refuses,
// as a visible ␀ (U+2400). Both are marked by character offset, so a copy can give back the source as captured.
struct SourceDisplayText {
    std::string text;
    std::vector<std::size_t> breakOffsets;  // characters of `text` that are inserted line feeds
    std::vector<std::size_t> nulOffsets;    // characters of `text` that stand for a NUL

    bool operator==(const SourceDisplayText&) const = default;
};

inline constexpr std::string_view kNulReplacement = "\u2400";

SourceDisplayText sourceDisplayText(std::string_view source, std::size_t maximum = kSourceDisplayLineBytes);

}  // namespace quiverleaf
