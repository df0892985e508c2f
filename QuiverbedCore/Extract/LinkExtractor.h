// Turns every hyperlink element of a parsed page into a LinkOccurrence.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// Holds no state: the indexes live for one call, so extractions may run concurrently.
struct LinkExtractor {
    // Link texts, image alternative descriptions and joined labelled-by texts are copied once per link that
    // contains or names them, so nested links and repeated references could multiply a page's text many times
    // over. A labelling element's text is copied once, when first named; links naming that element alone share
    // it. Each copied text costs its length (a link text its length before trimming) plus
    // kCopiedTextOverheadBytes. From the first text that no longer fits within kMaximumCopiedBytes for the call,
    // no more text is copied: later link texts are empty and later descriptions and labelled-by pieces are left
    // out, and the result says so.
    static constexpr std::size_t kMaximumCopiedBytes = 32 * 1024 * 1024;
    static constexpr std::size_t kCopiedTextOverheadBytes = 32;
    static constexpr std::string_view kCopyBudgetLimitation =
        "Link text extraction reached its copy budget; later link texts were left empty.";

    struct Extraction {
        std::vector<LinkOccurrence> links;
        bool copyBudgetReached = false;  // some texts were left out, see kMaximumCopiedBytes
    };

    // One occurrence per `a` or `area` element outside template content, in document order. Never fails.
    static std::vector<LinkOccurrence> extract(const ParsedDocument& document);
    // The same with the document's names already read.
    static std::vector<LinkOccurrence> extract(const ParsedDocument& document, const ElementNames& names);
    // The same, saying whether the copy budget cut any text. Once the stop is requested it ends with
    // CancellationError within a few hundred nodes or links.
    static Extraction extractWithBudget(const ParsedDocument& document);
    static Extraction extractWithBudget(const ParsedDocument& document, const ElementNames& names,
                                        const std::stop_token& stop = {});

    // The text of the text descendants of the node at a position of the document, concatenated in document order
    // without separator, template content left out. A text node gives its value; data nodes (script and style
    // content) give nothing. No white space is normalised.
    static std::string textContent(const ParsedDocument& document, ParsedNodePositions::Position position);
};

}  // namespace quiverbed
