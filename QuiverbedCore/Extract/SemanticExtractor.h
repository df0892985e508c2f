// Turns a parsed page into what a crawler reads from its body: blocks with inline runs, the heading outline and
// the landmark-based main content.
#pragma once

#include <optional>
#include <stop_token>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/Model/ContentRecords.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/Record.h"

namespace quiverbed {

struct SemanticExtraction {
    std::vector<ContentBlock> blocks;  // in the order the walk opens or flushes them, which is document order
    std::vector<HeadingEntry> headings;  // one per heading block, in block order
    std::optional<ContentSelection> mainContent;  // absent when no block lies in a main/article landmark

    QUIVERBED_FIELDS(SemanticExtraction, blocks, headings, mainContent)
    bool operator==(const SemanticExtraction&) const = default;
};

// Holds no state: every table lives for one call, so extractions may run concurrently.
struct SemanticExtractor {
    // Reads only the nodes outside template content. Never fails; the same document gives an equal result.
    SemanticExtraction extract(const ParsedDocument& document) const;
    // The same with the document's names already read. Once the stop is requested it ends with CancellationError
    // within a few hundred nodes.
    SemanticExtraction extract(const ParsedDocument& document, const ElementNames& names,
                               const std::stop_token& stop = {}) const;
};

}  // namespace quiverbed
