// A document's nodes outside template content as a pre-order list, and what extractions look up by position in
// it, so that each extraction reads a subtree without walking the tree below it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// A node's descendants are exactly the nodes after it up to the end of its subtree. Built in one pass; holds
// pointers into the document, which must outlive it.
class PreorderPositions {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    explicit PreorderPositions(const ParsedDocument& document);

    std::size_t size() const { return nodes_.size(); }
    const ParsedNode& operator[](std::size_t position) const { return *nodes_[position]; }
    // kNone for a node without a parent in the list.
    std::size_t parent(std::size_t position) const { return parent_[position]; }
    // One past the last position of the node's subtree.
    std::size_t subtreeEnd(std::size_t position) const { return subtreeEnd_[position]; }
    // The first element in document order whose id attribute is exactly `id`; kNone when there is none.
    std::size_t elementWithHTMLID(std::string_view id) const;

    // What LinkExtractor::textContent gives for the node at `position`, reading only the text nodes of its
    // subtree; nothing once the text would grow past `limit` bytes.
    std::optional<std::string> textContent(std::size_t position, std::size_t limit) const;

    // The first item at or after `from` in a sorted list of positions.
    static std::vector<std::size_t>::const_iterator firstAtOrAfter(const std::vector<std::size_t>& items,
                                                                   std::size_t from);

private:
    std::vector<const ParsedNode*> nodes_;
    std::vector<std::size_t> parent_;
    std::vector<std::size_t> subtreeEnd_;
    std::vector<std::size_t> textPositions_;
    std::unordered_map<std::string_view, std::size_t> elementByHTMLID_;
};

}  // namespace quiverbed
