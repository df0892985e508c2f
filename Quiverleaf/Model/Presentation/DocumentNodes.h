// A parsed document's nodes by id and by position in document order, read from the structure the document keeps.
// Of nodes sharing an id, the first counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverleaf {

class DocumentNodes {
public:
    using Position = quiverbed::ParsedNodePositions::Position;
    static constexpr Position kNone = quiverbed::ParsedNodePositions::kNone;

    explicit DocumentNodes(const quiverbed::ParsedDocument& document) : document_(document) {}

    const quiverbed::ParsedNode* node(std::string_view id) const {
        const Position found = document_.positions.position(id);
        return found == kNone ? nullptr : &document_.nodes[found];
    }

    std::optional<std::size_t> position(std::string_view id) const {
        const Position found = document_.positions.position(id);
        if (found == kNone) return std::nullopt;
        return found;
    }

    // Whether the node at `position` or one of its ancestors passes the test.
    template <typename Test>
    bool selfOrAncestor(Position position, Test&& test) const {
        for (; position != kNone; position = document_.positions.parent(position)) {
            if (test(document_.nodes[position])) return true;
        }
        return false;
    }

private:
    const quiverbed::ParsedDocument& document_;
};

}  // namespace quiverleaf
