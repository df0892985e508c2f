// How a parse fails: one exception carrying the case.
#pragma once

#include <exception>

namespace quiverbed {

// Why a parse failed. Carries no message of its own: what() gives the case's name.
// - invalidDocumentURL: the document URL is not HTTP(S) with a host.
// - nodeLimitExceeded, depthLimitExceeded: the tree would break the parser's node or depth limit.
// - attributeBudgetExceeded: misnested markup reopens elements with so many attributes that their lists
//   (every listed node has its own, while the tree's clones share one) would pass the budget for the
//   source's size.
// - documentTooLarge: the source, or the text the tree would store, is too large to be indexed.
enum class HTMLParserError {
    invalidDocumentURL,
    nodeLimitExceeded,
    depthLimitExceeded,
    attributeBudgetExceeded,
    documentTooLarge
};

// The one failure of a parse.
class HTMLParserFailure : public std::exception {
public:
    explicit HTMLParserFailure(HTMLParserError error) : error(error) {}
    const char* what() const noexcept override;
    HTMLParserError error;
};

}  // namespace quiverbed
