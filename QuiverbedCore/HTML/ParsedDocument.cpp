/*
 * Builds a parsed document from its parts, either working out the node positions itself or taking
 * them ready made, and lists the nodes that those positions place outside templates.
 */
#include "QuiverbedCore/HTML/ParsedDocument.h"

#include <utility>

namespace quiverbed {

// The positions are built from this->nodes because the parameter of the same name has already been
// moved from. This needs nodes to be declared before positions in the class.
ParsedDocument::ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                               DocumentURLResolver urlResolver, std::vector<Diagnostic> diagnostics)
    : source(std::move(source)),
      finalURL(std::move(finalURL)),
      nodes(std::move(nodes)),
      positions(this->nodes),
      urlResolver(std::move(urlResolver)),
      diagnostics(std::move(diagnostics)) {}

ParsedDocument::ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                               ParsedNodePositions positions, DocumentURLResolver urlResolver,
                               std::vector<Diagnostic> diagnostics, std::shared_ptr<const ParsedNodeStorage> storage)
    : source(std::move(source)),
      finalURL(std::move(finalURL)),
      nodes(std::move(nodes)),
      positions(std::move(positions)),
      urlResolver(std::move(urlResolver)),
      diagnostics(std::move(diagnostics)),
      storage(std::move(storage)) {}

std::vector<const ParsedNode*> ParsedDocument::nodesOutsideTemplates() const {
    std::vector<const ParsedNode*> kept;
    kept.reserve(positions.outsideTemplates().size());
    // The pointers refer to elements of nodes, so they are valid only while that vector lives
    // unchanged.
    for (auto position : positions.outsideTemplates()) kept.push_back(&nodes[position]);
    return kept;
}

}  // namespace quiverbed
