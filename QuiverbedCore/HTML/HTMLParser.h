// The HTML parser: the tokenizer and tree construction run together over one document, scripting off.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLDocumentTree.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"

namespace quiverbed {

class HTMLParser {
public:
    // Parses a whole document. A leading byte-order mark is skipped and ill-formed UTF-8 is repaired first.
    // Throws HTMLParserFailure when the tree would hold more than maximumNodes nodes or a node deeper than
    // maximumDepth (nodeLimitExceeded, depthLimitExceeded), or more text than its indexes reach
    // (documentTooLarge). Looks at the stop token every kTokensBetweenStopChecks tokens and throws
    // CancellationError once a stop is requested: a stopped parse gives no tree at all.
    static HTMLDocumentTree parse(std::string_view html, std::int64_t maximumNodes, std::int64_t maximumDepth,
                                  const std::stop_token& stop = {});

    // About a tenth of a millisecond of tokens on a page of long linked paragraphs.
    static constexpr int kTokensBetweenStopChecks = 256;
};

}  // namespace quiverbed
