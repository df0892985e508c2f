// Parses a captured HTML source into a bounded ParsedDocument.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLDocumentParsing.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"

namespace quiverbed {

class StandardHTMLParser : public HTMLDocumentParsing {
public:
    static constexpr std::int64_t kMaximumNodes = 100000;
    static constexpr std::int64_t kMaximumDepth = 512;
    // A source byte becomes at most three bytes of text (U+FFFD for a NUL or a broken byte), and the text
    // library takes at most 2 GiB in one call; this keeps every text of the document below that.
    static constexpr std::int64_t kMaximumSourceBytes = 512 * 1024 * 1024;

    StandardHTMLParser() = default;
    StandardHTMLParser(std::int64_t maximumNodes, std::int64_t maximumDepth)
        : maximumNodes(maximumNodes), maximumDepth(maximumDepth) {}

    // Throws HTMLParserFailure, and nothing else but std::bad_alloc when memory runs out: invalidDocumentURL
    // for a document URL that is not HTTP(S) with a host; documentTooLarge for decoded HTML longer than
    // maximumSourceBytes; nodeLimitExceeded or depthLimitExceeded when the tree would hold more than
    // maximumNodes nodes or a node deeper than maximumDepth; attributeBudgetExceeded when reopened elements
    // would copy their attributes beyond the budget for the source's size.
    ParsedDocument parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL) const override;
    // The same parse, which ends with CancellationError within a few hundred tokens of a stop request and then
    // gives no document at all.
    ParsedDocument parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL,
                         const std::stop_token& stop) const;

    // The sentence a reader is shown for a failure of a parse with the standard limits: what the page exceeded,
    // naming the limit; empty for a value outside the cases. The failure itself carries only its case.
    static std::string_view failureDescription(HTMLParserError error);

    std::int64_t maximumNodes = kMaximumNodes;
    std::int64_t maximumDepth = kMaximumDepth;
    std::int64_t maximumSourceBytes = kMaximumSourceBytes;
};

}  // namespace quiverbed
