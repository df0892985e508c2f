// Text rules the Schema and Access panes share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// The texts with the separator between each two.
std::string joined(const std::vector<std::string>& texts, std::string_view separator);

// A label lays out its whole text at once, and a long run without a place to break (a base64 image, a minified
// script) takes seconds to wrap. Such a text is shown by its start; the whole stays for a text view or a copy.
inline constexpr std::size_t kMaximumLabelLineBytes = 400;
inline constexpr std::size_t kMaximumLabelBytes = 16384;

// The start of a text too long for a label, cut at a character boundary and ended with "…"; none when the text
// has no line longer than kMaximumLabelLineBytes and is no longer than kMaximumLabelBytes.
std::optional<std::string> shortenedForLabel(std::string_view text);

}  // namespace quiverleaf
