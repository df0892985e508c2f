// Per-call lookups over a list of parsed nodes: node by id, children by parent id.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

class ParsedNodeIndex {
public:
    // Indexes exactly the given nodes: a node left out of the list is neither found nor anyone's child. Where
    // two nodes share an id, the first is the one found.
    explicit ParsedNodeIndex(const std::vector<const ParsedNode*>& nodes);

    const ParsedNode* node(std::string_view id) const;
    const ParsedNode* parent(const ParsedNode& node) const;
    // In list order, which is document order; empty for a node without children.
    std::span<const ParsedNode* const> children(std::string_view parentID) const;

private:
    std::optional<std::uint32_t> position(std::string_view id) const;

    std::vector<const ParsedNode*> nodes_;
    // The parser's ids are "n" and a number: those are found by number, any other id by hashing.
    std::vector<std::int32_t> positionByNumber_;
    std::unordered_map<std::string_view, std::uint32_t> positionByOtherID_;
    // Children of the node at position p: childList_[childStart_[p] .. childStart_[p + 1]).
    std::vector<std::uint32_t> childStart_;
    std::vector<const ParsedNode*> childList_;
};

}  // namespace quiverbed
