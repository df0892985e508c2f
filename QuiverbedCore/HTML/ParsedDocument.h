// The bounded, flat, pre-order document tree that every extractor reads.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "QuiverbedCore/HTML/ParsedNode.h"
#include "QuiverbedCore/HTML/ParsedNodePositions.h"
#include "QuiverbedCore/HTML/ParsedNodeStorage.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"

namespace quiverbed {

// Immutable once made: `positions` describes `nodes`, so a document whose nodes change is made anew.
struct ParsedDocument {
    ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                   DocumentURLResolver urlResolver, std::vector<Diagnostic> diagnostics);
    // For a maker that already knows the structure of its nodes.
    ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                   ParsedNodePositions positions, DocumentURLResolver urlResolver, std::vector<Diagnostic> diagnostics,
                   std::shared_ptr<const ParsedNodeStorage> storage = nullptr);

    Shared<SourceCapture> source;
    AbsoluteURL finalURL;
    std::vector<ParsedNode> nodes;  // pre-order
    ParsedNodePositions positions;  // of `nodes`
    DocumentURLResolver urlResolver;
    std::vector<Diagnostic> diagnostics;
    // Holds the texts `nodes` view; shared by copies of the document. Null when the maker keeps them itself.
    std::shared_ptr<const ParsedNodeStorage> storage;

    std::vector<const ParsedNode*> nodesOutsideTemplates() const;
};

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

// Parses a captured source at a document URL, or throws HTMLParserFailure.
class HTMLDocumentParsing {
public:
    virtual ~HTMLDocumentParsing() = default;
    virtual ParsedDocument parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL) const = 0;
};

}  // namespace quiverbed
