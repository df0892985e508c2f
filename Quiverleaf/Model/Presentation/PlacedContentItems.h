// Content items with the places of their elements among a parsed document's nodes: with them the top-level items
// are picked by comparing positions, without reading the items' blocks or their child paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/ParsedNodePositions.h"
#include "Quiverleaf/Model/Presentation/ReaderContentItem.h"
#include "Quiverleaf/Model/Presentation/ReaderContentOrder.h"

namespace quiverleaf {

// What the top-level rule needs of an item: the position of its element's node in document order, one past the
// end of that node's subtree (both the largest 64-bit integer when the item has no node in the document), and
// whether the item is a block of kind table.
struct ReaderItemPlace {
    std::int64_t position;
    std::int64_t subtreeEnd;
    bool table;

    // The place of the node an evidence reference names; evidence outside the DOM, or a node id the document lacks,
    // has none.
    static ReaderItemPlace of(const EvidenceReference& evidence, bool table,
                              const quiverbed::ParsedNodePositions& positions);

    bool placed() const;
    // Whether `other` lies in this place's subtree and is not this place's node.
    bool strictlyEncloses(const ReaderItemPlace& other) const;
};

struct ReaderPlacedItem {
    ReaderContentItem item;
    ReaderItemPlace place;
};

namespace ReaderPresentation {

// The items of the page's order gathered beforehand, each placed by the document the order was gathered from
// (without a document, no item has a place).
std::vector<ReaderPlacedItem> placedItems(const ReaderContentOrder& order, bool mainOnly, const std::string& query);

// The same top-level items as the child-path rule gives for these items without a root, when the items' evidence
// names the document's nodes by their ids and child paths.
std::vector<ReaderContentItem> topLevelItems(const std::vector<ReaderPlacedItem>& items);

}  // namespace ReaderPresentation

}  // namespace quiverleaf
