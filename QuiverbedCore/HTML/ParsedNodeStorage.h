// Where the texts of a parsed document's nodes live.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/ParsedNode.h"
#include "QuiverbedCore/Model/ChildPath.h"
#include "QuiverbedCore/Model/HTMLAttribute.h"

namespace quiverbed {

// The texts, attribute lists and child path steps that a parsed document's nodes view, at addresses that never
// move. A page lists up to 100,000 nodes, so they view one store instead of each owning its strings and paths.
class ParsedNodeStorage {
public:
    ParsedNodeStorage() = default;
    ParsedNodeStorage(const ParsedNodeStorage&) = delete;
    ParsedNodeStorage& operator=(const ParsedNodeStorage&) = delete;

    // Keeps a whole text; a view into it made before or after stays valid while the store lives.
    std::string_view keep(std::string text);
    std::string_view copy(std::string_view text);
    // For lists made by hand: the attributes with their texts copied here.
    std::span<const ParsedAttribute> copyAttributes(std::span<const HTMLAttribute> attributes);
    // Room for `count` attributes, filled by the caller.
    std::span<ParsedAttribute> attributes(std::size_t count);
    // Keeps the steps of the child paths a builder lent to the nodes (ChildPath::Builder::keeper).
    void keepPaths(ChildPath keeper) { paths_ = std::move(keeper); }

private:
    char* characters(std::size_t count);

    std::deque<std::string> texts_;
    std::vector<std::unique_ptr<char[]>> characterBlocks_;
    char* nextCharacter_ = nullptr;
    std::size_t charactersLeft_ = 0;
    std::vector<std::unique_ptr<ParsedAttribute[]>> attributeBlocks_;
    ParsedAttribute* nextAttribute_ = nullptr;
    std::size_t attributesLeft_ = 0;
    ChildPath paths_;
};

}  // namespace quiverbed
