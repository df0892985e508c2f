// What text and label extractions look up beyond the document's own positions: the text nodes outside template
// content, in order, and the elements by their HTML id.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// Positions are the document's (ParsedNodePositions). Holds a reference to the document, which must outlive it.
class TextLookup {
public:
    using Position = ParsedNodePositions::Position;
    static constexpr Position kNone = ParsedNodePositions::kNone;

    // `names` are the document's, and must outlive the lookup too.
    TextLookup(const ParsedDocument& document, const ElementNames& names);

    // What LinkExtractor::textContent gives for the node at `position`, reading only the text nodes of its
    // subtree; nothing once the text would grow past `limit` bytes.
    std::optional<std::string> textContent(Position position, std::size_t limit) const;
    // The text nodes below the node at `position`, in document order.
    std::span<const Position> textsBelow(Position position) const;
    // The first element outside template content whose id attribute is exactly `id`; kNone when there is none.
    // The table is made on the first call, since most pages never ask.
    Position elementWithHTMLID(std::string_view id);

private:
    // The most nodes a subtree read in place may hold.
    static constexpr Position kSmallSubtree = 32;

    const ParsedDocument& document_;
    const ElementNames& names_;
    // Listed on the first call, since the texts of many pages are never asked for.
    mutable std::optional<std::vector<Position>> textPositions_;
    std::optional<std::unordered_map<std::string_view, Position>> elementByHTMLID_;
};

// The first item at or after `from` in a sorted list of positions.
std::vector<ParsedNodePositions::Position>::const_iterator firstAtOrAfter(
    const std::vector<ParsedNodePositions::Position>& items, ParsedNodePositions::Position from);

}  // namespace quiverbed
