/*
 * Builds two hash maps in one pass and answers lookups from them. They hold pointers and string
 * views, so the nodes must outlive the index.
 */
#include "QuiverbedCore/ParsedNodeIndex.h"

namespace quiverbed {

ParsedNodeIndex::ParsedNodeIndex(const std::vector<const ParsedNode*>& nodes) {
    byID_.reserve(nodes.size());
    for (const auto* node : nodes) {
        // With duplicate ids the first node keeps the entry, because emplace does not overwrite.
        byID_.emplace(node->id, node);
        if (node->parentID) children_[*node->parentID].push_back(node);
    }
}

const ParsedNode* ParsedNodeIndex::node(std::string_view id) const {
    auto found = byID_.find(id);
    return found == byID_.end() ? nullptr : found->second;
}

const ParsedNode* ParsedNodeIndex::parent(const ParsedNode& node) const {
    return node.parentID ? this->node(*node.parentID) : nullptr;
}

const std::vector<const ParsedNode*>& ParsedNodeIndex::children(std::string_view parentID) const {
    // Static, so that the returned reference stays valid after the call.
    static const std::vector<const ParsedNode*> none;
    auto found = children_.find(parentID);
    return found == children_.end() ? none : found->second;
}

}  // namespace quiverbed
