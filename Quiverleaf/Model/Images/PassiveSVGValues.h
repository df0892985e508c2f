// The rules a passive SVG document's values are held to, and how its numbers are read.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace quiverleaf::passive_svg {

// No script, style trick or outside reference: every "url(...)" points inside the document.
bool isPassiveValue(std::string_view value);
// "#" and an id, without white space, quotes or parentheses.
bool isLocalFragment(std::string_view text);
// The argument of every "url" in the value (any case), trimmed of spaces and quotes: "url", optional white
// space, "(", the argument, ")". Absent when an occurrence of "url" is not so followed.
std::optional<std::vector<std::string_view>> urlArguments(std::string_view value);
// A length in user units: a number read completely in the C locale, with an optional final "px".
std::optional<double> parseLength(std::optional<std::string_view> text);
// Numbers separated by white space or commas; empty when any piece is not a number.
std::vector<double> parseNumberList(std::string_view text);

}  // namespace quiverleaf::passive_svg
