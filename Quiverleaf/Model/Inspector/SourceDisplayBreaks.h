// Where the source view breaks a very long line for display. A text view lays out a whole line at once, so a
// page written as one line of megabytes would be laid out in one piece on every change; broken into pieces a
// few kilobytes long, only the pieces in view are laid out. The breaks are shown but never copied.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quiverleaf {

inline constexpr std::size_t kSourceDisplayLineBytes = 4096;

// Byte offsets, ascending, before which a display break goes: none within a line of at most `maximum` bytes.
// A longer line breaks after its last ">" or white space in the second half of each piece, where there is
// one, so the break falls where a wrap would; otherwise at the character boundary at the piece's end.
std::vector<std::size_t> sourceDisplayBreaks(std::string_view text, std::size_t maximum = kSourceDisplayLineBytes);

}  // namespace quiverleaf
