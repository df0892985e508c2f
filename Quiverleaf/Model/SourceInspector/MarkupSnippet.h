// Markup rebuilt for one parsed node: the parsed tree keeps no source offsets, so the inspector cannot cut a
// node's markup out of the captured HTML and writes it again from the node and its descendants instead.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverleaf {

inline constexpr std::size_t kSnippetNodeLimit = 240;
inline constexpr std::size_t kSnippetCharacterLimit = 16000;  // grapheme clusters
inline constexpr std::string_view kSnippetNodeLimitMarker = "\n… snippet shortened; see full HTML …\n";
inline constexpr std::string_view kSnippetCharacterLimitMarker = "\n… snippet shortened; see full HTML …";

// The elements written as a start tag alone; names compare exactly.
bool isSnippetVoidElement(std::string_view name);

// The node's start tag with its attributes, its children in order and its end tag; comments and document types
// add nothing but their children. At most kSnippetNodeLimit nodes are written and at most
// kSnippetCharacterLimit characters kept; each cut is marked.
std::string markupSnippet(const quiverbed::ParsedNode& node, const quiverbed::ParsedDocument& document);

// The recursive worker: counts every node it is asked for in `visited`, and past the node limit writes the
// marker once and nothing more, without looking at the node's children.
std::string serializedMarkup(const quiverbed::ParsedNode& node, std::size_t& visited,
                             const quiverbed::ParsedDocument& document);

}  // namespace quiverleaf
