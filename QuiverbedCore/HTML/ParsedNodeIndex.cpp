/*
 * Builds lookup tables over a chosen list of nodes, so that finding a node by id or listing its
 * children needs no walk. The constructor files the ids first, then resolves parent ids through
 * position(), which reads the tables that first pass filled, and finally lays all children out in
 * one shared array. Ids in the map are views and the nodes are held by pointer, so both must
 * outlive the index.
 */
#include "QuiverbedCore/HTML/ParsedNodeIndex.h"

namespace quiverbed {

namespace {

// The number of an id written "n" and a decimal number without leading zeros, which is how the parser names
// nodes; nothing for any other id.
std::optional<std::size_t> canonicalNumber(std::string_view id) {
    // At most nine digits get through, so the number stays below 1,000,000,000 and fits the signed
    // 32-bit positions. "n0" passes, while "n07" does not and is treated as an ordinary text id.
    if (id.size() < 2 || id.size() > 10 || id[0] != 'n' || (id[1] == '0' && id.size() > 2)) return std::nullopt;
    std::size_t number = 0;
    for (char c : id.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

}  // namespace

ParsedNodeIndex::ParsedNodeIndex(const std::vector<const ParsedNode*>& nodes) : nodes_(nodes) {
    // Numbers beyond a few times the list size would make the table mostly empty; those ids go to the map.
    const std::size_t numberLimit = 4 * nodes_.size() + 16;
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        const auto& id = nodes_[i]->id;
        auto number = canonicalNumber(id);
        if (number && *number < numberLimit) {
            if (*number >= positionByNumber_.size()) positionByNumber_.resize(*number + 1, -1);
            // A slot is filled once, so a later node with the same id cannot displace the first;
            // emplace gives the map the same rule.
            if (positionByNumber_[*number] < 0) positionByNumber_[*number] = static_cast<std::int32_t>(i);
        } else {
            positionByOtherID_.emplace(id, i);
        }
    }

    std::vector<std::int64_t> parentPosition(nodes_.size(), -1);
    childStart_.assign(nodes_.size() + 1, 0);
    // This needs a pass of its own, since a parent may stand later in the list than its child. The
    // counts are stored one slot up, ready for the sum below.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (!nodes_[i]->parentID) continue;
        if (auto parent = position(*nodes_[i]->parentID)) {
            parentPosition[i] = *parent;
            ++childStart_[*parent + 1];
        }
    }
    // Child counts 2, 0, 1 are held as [0, 2, 0, 1] and become the starts [0, 2, 2, 3], so the
    // third node's only child is at index 2.
    for (std::size_t p = 0; p < nodes_.size(); ++p) childStart_[p + 1] += childStart_[p];
    childList_.resize(childStart_.back());
    std::vector<std::uint32_t> next(childStart_.begin(), childStart_.end() - 1);
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (parentPosition[i] >= 0) childList_[next[static_cast<std::size_t>(parentPosition[i])]++] = nodes_[i];
    }
}

std::optional<std::uint32_t> ParsedNodeIndex::position(std::string_view id) const {
    if (auto number = canonicalNumber(id); number && *number < positionByNumber_.size()) {
        if (positionByNumber_[*number] >= 0) return static_cast<std::uint32_t>(positionByNumber_[*number]);
    }
    if (positionByOtherID_.empty()) return std::nullopt;
    auto found = positionByOtherID_.find(id);
    if (found == positionByOtherID_.end()) return std::nullopt;
    return found->second;
}

const ParsedNode* ParsedNodeIndex::node(std::string_view id) const {
    auto found = position(id);
    return found ? nodes_[*found] : nullptr;
}

const ParsedNode* ParsedNodeIndex::parent(const ParsedNode& node) const {
    return node.parentID ? this->node(*node.parentID) : nullptr;
}

std::span<const ParsedNode* const> ParsedNodeIndex::children(std::string_view parentID) const {
    auto parent = position(parentID);
    if (!parent) return {};
    // A leaf has equal start and end, which gives an empty span.
    return std::span<const ParsedNode* const>(childList_).subspan(childStart_[*parent],
                                                                 childStart_[*parent + 1] - childStart_[*parent]);
}

}  // namespace quiverbed
