// Values a page controls (an address, an identifier) can run to any length: 10,000 characters wrapped in a
// label hold the window for seconds. Such a value is drawn on one line, and past a bound only its start and its
// end are laid out at all, with "…" between; the whole value stays for a copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quiverleaf {

inline constexpr std::size_t kMaximumOneLineBytes = 512;
// A tooltip wraps its text: it gets less.
inline constexpr std::size_t kMaximumTooltipBytes = 256;

// The value when it has at most maximumBytes bytes; otherwise its start and end, cut at character boundaries,
// with "…" between, in at most maximumBytes bytes.
std::string shortenedInTheMiddle(std::string_view value, std::size_t maximumBytes = kMaximumOneLineBytes);

}  // namespace quiverleaf
