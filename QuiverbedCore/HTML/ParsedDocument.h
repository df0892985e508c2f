// The bounded, flat, pre-order document tree that every extractor reads.
#pragma once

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

}  // namespace quiverbed
