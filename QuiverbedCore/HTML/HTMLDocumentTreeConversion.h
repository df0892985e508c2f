// Turns an HTMLDocumentTree into the parsed-node list that the parser adapter hands to the extractors:
// pre-order, ids "n0", "n1"..., child paths by sibling index, template contents as the template's children,
// the text of script and style elements as data nodes, and comments and the doctype as other nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTree.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// Bytes of attribute copies allowed for a source of this size: far above what any page needs that does not
// reopen large attribute lists hundreds of times.
std::size_t attributeCopyBudget(std::size_t sourceBytes);

struct ParsedNodeList {
    std::vector<ParsedNode> nodes;  // viewing `storage`
    ParsedNodePositions positions;  // of `nodes`
    // The first base element outside template content that has an href, if any.
    ParsedNodePositions::Position base = ParsedNodePositions::kNone;
    std::shared_ptr<ParsedNodeStorage> storage;
};

// The nodes reachable from the document, with their positions. Each node is tested against both limits before it is listed, the
// node count first; the attribute copies are counted against attributeBudget bytes. A breach throws
// HTMLParserFailure with its case. Every outermost svg element carries its XML markup.
// The nodes view the tree's text: a tree handed over gives its text to the list's storage, a lent one is copied.
// Once the stop is requested the listing ends with CancellationError within a few hundred nodes.
ParsedNodeList parsedNodes(HTMLDocumentTree&& tree, std::int64_t maximumNodes, std::int64_t maximumDepth,
                           std::size_t attributeBudget, const std::stop_token& stop = {});
ParsedNodeList parsedNodes(const HTMLDocumentTree& tree, std::int64_t maximumNodes, std::int64_t maximumDepth,
                           std::size_t attributeBudget);

// The outer markup of an svg element as namespaced XML.
std::string serializeSVG(const HTMLDocumentTree& tree, HTMLDocumentTree::NodeIndex svg);

}  // namespace quiverbed
