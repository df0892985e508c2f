/*
 * Builds parent links, subtree ends, text positions and an id index in one pass over the pre-order
 * node list. Lookups then read a subtree as a range of positions instead of following child links.
 */
#include "QuiverbedCore/Extract/PreorderPositions.h"

#include <algorithm>

namespace quiverbed {

// Subtree ends start as the list size, which stays right for nodes still open when the pass ends.
PreorderPositions::PreorderPositions(const ParsedDocument& document)
    : nodes_(document.nodesOutsideTemplates()),
      parent_(nodes_.size(), kNone),
      subtreeEnd_(nodes_.size(), nodes_.size()) {
    elementByHTMLID_.reserve(nodes_.size());
    // The open ancestors of the current node: once the finished subtrees are popped, its parent is on top.
    std::vector<std::size_t> open;
    for (std::size_t position = 0; position < nodes_.size(); ++position) {
        const ParsedNode& node = *nodes_[position];
        // For html, head, title, body at positions 0 to 3, reaching body closes title and head
        // with end 3, and html keeps end 4. A node without a parent closes everything open.
        while (!open.empty() && (!node.parentID || nodes_[open.back()]->id != *node.parentID)) {
            subtreeEnd_[open.back()] = position;
            open.pop_back();
        }
        if (!open.empty()) parent_[position] = open.back();
        open.push_back(position);

        if (node.kind == ParsedNode::Kind::text) textPositions_.push_back(position);
        if (node.kind == ParsedNode::Kind::element) {
            auto htmlID = node.attributeValue("id");
            // emplace leaves an existing entry alone, so the first of several elements with the
            // same id wins.
            if (htmlID && !htmlID->empty()) elementByHTMLID_.emplace(*htmlID, position);
        }
    }
}

std::size_t PreorderPositions::elementWithHTMLID(std::string_view id) const {
    auto element = elementByHTMLID_.find(id);
    return element == elementByHTMLID_.end() ? kNone : element->second;
}

std::optional<std::string> PreorderPositions::textContent(std::size_t position, std::size_t limit) const {
    const ParsedNode& node = *nodes_[position];
    if (node.kind == ParsedNode::Kind::text) {
        if (node.value && node.value->size() > limit) return std::nullopt;
        return node.value.value_or("");
    }
    std::string text;
    // Text positions were appended in ascending order, which the binary search relies on.
    auto next = firstAtOrAfter(textPositions_, position + 1);
    for (; next != textPositions_.end() && *next < subtreeEnd_[position]; ++next) {
        const auto& value = nodes_[*next]->value;
        if (!value) continue;
        // The text never exceeds the limit, so the subtraction cannot wrap. With limit 10 and 7
        // bytes held, 3 more fit and 4 give nothing.
        if (value->size() > limit - text.size()) return std::nullopt;
        text += *value;
    }
    return text;
}

std::vector<std::size_t>::const_iterator PreorderPositions::firstAtOrAfter(const std::vector<std::size_t>& items,
                                                                           std::size_t from) {
    return std::lower_bound(items.begin(), items.end(), from);
}

}  // namespace quiverbed
