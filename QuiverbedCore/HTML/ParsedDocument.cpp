#include "QuiverbedCore/HTML/ParsedDocument.h"

#include <unordered_set>
#include <utility>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// Full Unicode lower-casing, which for ASCII text is plain A-Z folding.
std::string lowercased(std::string_view text) { return isASCII(text) ? toASCIILowercase(text) : toLowercase(text); }

bool equalLowercased(std::string_view a, std::string_view b) {
    if (isASCII(a) && isASCII(b)) return equalsASCIICaseInsensitive(a, b);
    return lowercased(a) == lowercased(b);
}

}  // namespace

std::optional<std::string_view> ParsedNode::attributeValue(std::string_view attributeName) const {
    for (const auto& attribute : attributes) {
        if (equalLowercased(attribute.name, attributeName)) return std::string_view(attribute.value);
    }
    return std::nullopt;
}

bool ParsedNode::isElement(std::string_view lowercaseName) const {
    return kind == Kind::element && equalLowercased(name, lowercaseName);
}

std::vector<const ParsedNode*> nodesOutsideTemplates(const std::vector<ParsedNode>& nodes) {
    std::vector<const ParsedNode*> kept;
    kept.reserve(nodes.size());
    std::unordered_set<std::string_view> excluded;
    for (const auto& node : nodes) {
        if (node.parentID && excluded.contains(*node.parentID)) {
            excluded.insert(node.id);
            continue;
        }
        kept.push_back(&node);
        if (node.isElement("template")) excluded.insert(node.id);
    }
    return kept;
}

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
                               std::vector<Diagnostic> diagnostics)
    : source(std::move(source)),
      finalURL(std::move(finalURL)),
      nodes(std::move(nodes)),
      positions(std::move(positions)),
      urlResolver(std::move(urlResolver)),
      diagnostics(std::move(diagnostics)) {}

std::vector<const ParsedNode*> ParsedDocument::nodesOutsideTemplates() const {
    std::vector<const ParsedNode*> kept;
    kept.reserve(positions.outsideTemplates().size());
    for (auto position : positions.outsideTemplates()) kept.push_back(&nodes[position]);
    return kept;
}

const char* HTMLParserFailure::what() const noexcept {
    switch (error) {
        case HTMLParserError::invalidDocumentURL: return "invalidDocumentURL";
        case HTMLParserError::nodeLimitExceeded: return "nodeLimitExceeded";
        case HTMLParserError::depthLimitExceeded: return "depthLimitExceeded";
        case HTMLParserError::attributeBudgetExceeded: return "attributeBudgetExceeded";
        case HTMLParserError::documentTooLarge: return "documentTooLarge";
    }
    return "HTMLParserError";
}

}  // namespace quiverbed
