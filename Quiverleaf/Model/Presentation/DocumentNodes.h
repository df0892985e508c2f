// A parsed document's nodes by id, with their positions in document order. Of nodes sharing an id, the first
// counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/HTML/ParsedNodeIndex.h"

namespace quiverleaf {

class DocumentNodes {
public:
    explicit DocumentNodes(const quiverbed::ParsedDocument& document)
        : document_(document), index_(pointers(document)) {}

    const quiverbed::ParsedNode* node(std::string_view id) const { return index_.node(id); }

    std::optional<std::size_t> position(std::string_view id) const {
        const quiverbed::ParsedNode* found = index_.node(id);
        if (!found) return std::nullopt;
        return static_cast<std::size_t>(found - document_.nodes.data());
    }

private:
    static std::vector<const quiverbed::ParsedNode*> pointers(const quiverbed::ParsedDocument& document) {
        std::vector<const quiverbed::ParsedNode*> result;
        result.reserve(document.nodes.size());
        for (const auto& node : document.nodes) result.push_back(&node);
        return result;
    }

    const quiverbed::ParsedDocument& document_;
    quiverbed::ParsedNodeIndex index_;
};

}  // namespace quiverleaf
