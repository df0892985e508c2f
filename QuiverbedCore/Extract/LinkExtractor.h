// Turns every hyperlink element of a parsed page into a LinkOccurrence.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/HTML/ParsedNodeIndex.h"

namespace quiverbed {

// Holds no state: the indexes live for one call, so extractions may run concurrently.
struct LinkExtractor {
    // Link texts, image alternative descriptions and labelled-by pieces are copied once per link that contains
    // or names them, so nested links and repeated references could multiply a page's text many times over. Each
    // copied text costs its length (a link text its length before trimming) plus kCopiedTextOverheadBytes. From
    // the first text that no longer fits within kMaximumCopiedBytes for the call, no more text is copied: later
    // link texts are empty and later descriptions and labelled-by pieces are left out.
    static constexpr std::size_t kMaximumCopiedBytes = 32 * 1024 * 1024;
    static constexpr std::size_t kCopiedTextOverheadBytes = 32;

    // One occurrence per `a` or `area` element outside template content, in document order. Never fails.
    static std::vector<LinkOccurrence> extract(const ParsedDocument& document);

    // The text of a node's text descendants, concatenated in document order without separator. A text node
    // gives its value; data nodes (script and style content) give nothing. No white space is normalised.
    static std::string textContent(const ParsedNode& node, const ParsedNodeIndex& children);
};

}  // namespace quiverbed
