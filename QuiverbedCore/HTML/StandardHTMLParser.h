// Parses a captured HTML source into a bounded ParsedDocument.
#pragma once

#include <cstdint>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

class StandardHTMLParser : public HTMLDocumentParsing {
public:
    static constexpr std::int64_t kMaximumNodes = 100000;
    static constexpr std::int64_t kMaximumDepth = 512;

    StandardHTMLParser() = default;
    StandardHTMLParser(std::int64_t maximumNodes, std::int64_t maximumDepth)
        : maximumNodes(maximumNodes), maximumDepth(maximumDepth) {}

    // Throws HTMLParserFailure for a document URL that is not HTTP(S) with a host, and when the tree would
    // hold more than maximumNodes nodes or a node deeper than maximumDepth; throws HTMLAttributeBudgetExceeded
    // when reopened elements would copy their attributes beyond the budget for the source's size.
    ParsedDocument parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL) const override;

    std::int64_t maximumNodes = kMaximumNodes;
    std::int64_t maximumDepth = kMaximumDepth;
};

}  // namespace quiverbed
