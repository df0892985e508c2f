// Values a page controls (an address, an identifier, a title) can run to any length: 10,000 characters wrapped in
// a label hold the window for seconds. Such a value is drawn on one line, and past a bound only its start and its
// end are laid out at all, with "…" between; a text that wraps is laid out up to a larger bound and ends in "…".
// The whole value stays for a copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quiverleaf {

inline constexpr std::size_t kMaximumOneLineBytes = 512;
// A tooltip wraps its text: it gets less.
inline constexpr std::size_t kMaximumTooltipBytes = 256;

// A wrapped text a reader reads at a glance (a title, a description, an alt text, an evidence quote): some
// lines of it, never 100 KB.
inline constexpr std::size_t kMaximumWrappedBytes = 1024;
// A run where no line may break wraps at characters, and laying it out costs many times what words cost: a long
// address, identifier or encoded value inside a wrapped text shows its start. Words of scripts written without
// spaces (Chinese, Japanese, Thai) are such places to break, and stay whole.
inline constexpr std::size_t kMaximumUnbrokenBytes = 160;

// The value when it has at most maximumBytes bytes; otherwise its start and end, cut at character boundaries,
// with "…" between, in at most maximumBytes bytes.
std::string shortenedInTheMiddle(std::string_view value, std::size_t maximumBytes = kMaximumOneLineBytes);
// The value when it has at most maximumBytes bytes; otherwise its start, cut at a character boundary, and "…",
// in at most maximumBytes bytes.
std::string shortenedAtTheEnd(std::string_view value, std::size_t maximumBytes = kMaximumWrappedBytes);
// A text for a wrapping label: shortened at the end to kMaximumWrappedBytes, and each run without a line-break
// opportunity longer than kMaximumUnbrokenBytes shortened at its end to that. Read only about as far as the bound.
std::string shortenedForWrapping(std::string_view text);

}  // namespace quiverleaf
