// Per-call lookups over a list of parsed nodes: node by id, children by parent id.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/ParsedDocument.h"

namespace quiverbed {

class ParsedNodeIndex {
public:
    // Indexes exactly the given nodes: a node left out of the list is neither found nor anyone's child.
    explicit ParsedNodeIndex(const std::vector<const ParsedNode*>& nodes);

    const ParsedNode* node(std::string_view id) const;
    const ParsedNode* parent(const ParsedNode& node) const;
    // In list order, which is document order; empty for a node without children.
    const std::vector<const ParsedNode*>& children(std::string_view parentID) const;

private:
    std::unordered_map<std::string_view, const ParsedNode*> byID_;
    std::unordered_map<std::string_view, std::vector<const ParsedNode*>> children_;
};

}  // namespace quiverbed
