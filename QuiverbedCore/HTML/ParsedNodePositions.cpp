/*
 * Turns a node list into arrays of integers that are all indexed by position. The public
 * constructor resolves parent ids to positions, while ofParserList is handed them; both then call
 * link(), which derives subtree ends, template membership and child lists from parent_ alone.
 * link() relies on each parent position being smaller than its child's.
 */
#include "QuiverbedCore/HTML/ParsedNodePositions.h"

#include <optional>
#include <utility>

#include "QuiverbedCore/HTML/ParsedNode.h"

namespace quiverbed {

namespace {

// The number of an id written "n" and a decimal number without leading zeros, which is how the parser names
// nodes; nothing for any other id.
std::optional<std::size_t> canonicalNumber(std::string_view id) {
    // The limit of nine digits keeps the number far from overflowing, so it can be compared with
    // positions directly.
    if (id.size() < 2 || id.size() > 10 || id[0] != 'n' || (id[1] == '0' && id.size() > 2)) return std::nullopt;
    std::size_t number = 0;
    for (char c : id.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

}  // namespace

ParsedNodePositions::ParsedNodePositions(std::span<const ParsedNode> nodes)
    : parent_(nodes.size(), kNone), canonicalID_(nodes.size(), 0) {
    std::vector<std::uint8_t> templates(nodes.size(), 0);
    for (Position position = 0; position < nodes.size(); ++position) {
        const ParsedNode& node = nodes[position];
        const auto number = canonicalNumber(node.id);
        // An earlier node may already hold this id: if position 1 is named "n5", the node at
        // position 5 must not be marked, because position() checks the marks before the map and
        // would return 5 instead of 1.
        if (number && *number == position && !otherIDs_.contains(node.id)) {
            canonicalID_[position] = 1;
        } else if (!(number && *number < position && canonicalID_[*number])) {
            // Reached unless a marked earlier node owns the id; emplace keeps the first position
            // among repeats.
            otherIDs_.emplace(node.id, position);
        }
        // Ids are still being filed here, so a parent listed later is not found. A node that names
        // itself is found, and the comparison below rejects it.
        const Position parent = node.parentID ? this->position(*node.parentID) : kNone;
        // A parent that is not an open ancestor (a list out of pre-order) still counts as the parent.
        parent_[position] = parent != kNone && parent < position ? parent : kNone;
        templates[position] = node.isElement("template") ? 1 : 0;
    }
    link(templates);
}

ParsedNodePositions ParsedNodePositions::ofParserList(std::vector<Position> parents,
                                                      std::span<const std::uint8_t> templates) {
    ParsedNodePositions positions;
    // Marking every position lets position("n7") answer 7 with the map left empty. The size is
    // read before the vector is moved away.
    positions.canonicalID_.assign(parents.size(), 1);
    positions.parent_ = std::move(parents);
    positions.link(templates);
    return positions;
}

void ParsedNodePositions::link(std::span<const std::uint8_t> templates) {
    const std::size_t count = parent_.size();
    // Nodes still open when the list ends keep this value, as their subtrees run to the end.
    subtreeEnd_.assign(count, static_cast<Position>(count));
    childStart_.assign(count + 1, 0);
    insideTemplate_.assign(count, 0);
    outsideTemplates_.reserve(count);
    // The open ancestors of the current node: once the finished subtrees are popped, its parent is on top.
    std::vector<Position> open;
    for (Position position = 0; position < count; ++position) {
        const Position parent = parent_[position];
        // With parents [none, 0, 1, 0], position 3 closes nodes 2 and 1, both ending at 3, and
        // node 0 stays open to end at 4. A node without a parent closes everything, since kNone is
        // never on the stack.
        while (!open.empty() && open.back() != parent) {
            subtreeEnd_[open.back()] = position;
            open.pop_back();
        }
        if (parent != kNone) {
            ++childStart_[parent + 1];
            // The parent's flag is already final, so membership passes down through any depth in
            // one step.
            insideTemplate_[position] = insideTemplate_[parent] || templates[parent];
        }
        if (!insideTemplate_[position]) outsideTemplates_.push_back(position);
        open.push_back(position);
    }

    for (std::size_t p = 0; p < count; ++p) childStart_[p + 1] += childStart_[p];
    childList_.resize(childStart_.back());
    // Write cursors, one per parent; filling in list order keeps siblings in document order.
    std::vector<Position> next(childStart_.begin(), childStart_.end() - 1);
    for (Position position = 0; position < count; ++position) {
        if (parent_[position] != kNone) childList_[next[parent_[position]]++] = position;
    }
}

ParsedNodePositions::Position ParsedNodePositions::position(std::string_view id) const {
    if (auto number = canonicalNumber(id); number && *number < canonicalID_.size() && canonicalID_[*number]) {
        return static_cast<Position>(*number);
    }
    if (otherIDs_.empty()) return kNone;
    auto found = otherIDs_.find(id);
    return found == otherIDs_.end() ? kNone : found->second;
}

}  // namespace quiverbed
