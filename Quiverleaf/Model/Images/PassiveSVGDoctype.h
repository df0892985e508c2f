// The one document type declaration a passive SVG document may carry, and its removal before the parse.
#pragma once

#include <string>
#include <string_view>

namespace quiverleaf::passive_svg {

// The text without its one allowed document type declaration ("<!DOCTYPE svg>", optionally with a PUBLIC
// identifier and system literal or a SYSTEM literal alone); throws unsafeSVG for any other, or for an internal
// subset.
std::string strippingDoctype(std::string_view text);

}  // namespace quiverleaf::passive_svg
