// The integer structure of a pre-order node list, built once per document: each node's parent, the end of its
// subtree, its children, whether it lies inside template content, and the position of a node id. Extractors
// read these instead of looking nodes up by id.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quiverbed {

struct ParsedNode;

class ParsedNodePositions {
public:
    using Position = std::uint32_t;
    static constexpr Position kNone = static_cast<Position>(-1);

    ParsedNodePositions() = default;
    // Links nodes through their parent ids. A parent id that names no earlier node leaves the node without a
    // parent; where two nodes share an id, the first is the one found. The parser's ids are "n" and the node's
    // position, so those are found without hashing.
    explicit ParsedNodePositions(std::span<const ParsedNode> nodes);
    // For a pre-order list whose ids are "n" and the node's position, as the parser makes them: each node's
    // parent position (kNone for none), always before the node, and whether the node is a template element.
    static ParsedNodePositions ofParserList(std::vector<Position> parents, std::span<const std::uint8_t> templates);

    std::size_t size() const { return parent_.size(); }
    // kNone for a node without a parent in the list.
    Position parent(Position position) const { return parent_[position]; }
    // One past the last position of the node's subtree: its descendants are exactly the nodes in between.
    Position subtreeEnd(Position position) const { return subtreeEnd_[position]; }
    // In document order.
    std::span<const Position> children(Position position) const {
        return std::span<const Position>(childList_).subspan(childStart_[position],
                                                            childStart_[position + 1] - childStart_[position]);
    }
    // True for the descendants of template elements (the templates themselves are outside).
    bool insideTemplate(Position position) const { return insideTemplate_[position] != 0; }
    // The positions of the nodes outside template content, in order.
    const std::vector<Position>& outsideTemplates() const { return outsideTemplates_; }
    // The position of the first node with this id; kNone when there is none.
    Position position(std::string_view id) const;

    bool operator==(const ParsedNodePositions&) const = default;

private:
    // Fills in everything but the ids from parent_.
    void link(std::span<const std::uint8_t> templates);

    std::vector<Position> parent_;
    std::vector<Position> subtreeEnd_;
    std::vector<Position> childStart_;
    std::vector<Position> childList_;
    std::vector<std::uint8_t> insideTemplate_;
    std::vector<Position> outsideTemplates_;
    // Whether the node at a position is the first with the id "n" and that position.
    std::vector<std::uint8_t> canonicalID_;
    struct IDHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    // Every other id, with the first position that has it. Hand-made lists only: the parser's ids never land here.
    std::unordered_map<std::string, Position, IDHash, std::equal_to<>> otherIDs_;
};

}  // namespace quiverbed
