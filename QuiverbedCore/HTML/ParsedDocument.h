// The bounded, flat, pre-order document tree that every extractor reads.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/HTML/HTMLAttribute.h"
#include "QuiverbedCore/HTML/ParsedNodePositions.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct ParsedNode {
    QUIVERBED_NESTED_ENUM_OF(Kind, std::uint8_t, document, element, text, data, other)

    std::string id;  // "n" + pre-order index; "n0" is the document node
    std::optional<std::string> parentID;
    // Shares its parent's steps. The kind takes the path's padding: a page lists up to 100,000 nodes.
    [[no_unique_address]] ChildPath childPath;
    Kind kind = Kind::other;
    std::string name;  // lower-case tag name for HTML elements; "#document", "#text", "#data", "#comment"...
    std::vector<HTMLAttribute> attributes;
    std::optional<std::string> value;  // text nodes: the text as parsed; data nodes: the raw data
    std::optional<std::string> serializedSVG;  // outermost svg elements only: their XML markup

    EvidenceReference evidence() const { return EvidenceReference::dom(id, childPath); }

    // The value of the first attribute whose name matches regardless of case (full Unicode lower-casing).
    std::optional<std::string_view> attributeValue(std::string_view attributeName) const;

    // True for an element whose lower-cased name is `lowercaseName`.
    bool isElement(std::string_view lowercaseName) const;

    QUIVERBED_FIELDS(ParsedNode, id, parentID, childPath, kind, name, attributes, value, serializedSVG)
    bool operator==(const ParsedNode&) const = default;
};

// The nodes in order without the descendants of template elements; the templates themselves stay.
// Relies on parents preceding their children.
std::vector<const ParsedNode*> nodesOutsideTemplates(const std::vector<ParsedNode>& nodes);

// Immutable once made: `positions` describes `nodes`, so a document whose nodes change is made anew.
struct ParsedDocument {
    ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                   DocumentURLResolver urlResolver, std::vector<Diagnostic> diagnostics);
    // For a maker that already knows the structure of its nodes.
    ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                   ParsedNodePositions positions, DocumentURLResolver urlResolver, std::vector<Diagnostic> diagnostics);

    Shared<SourceCapture> source;
    AbsoluteURL finalURL;
    std::vector<ParsedNode> nodes;  // pre-order
    ParsedNodePositions positions;  // of `nodes`
    DocumentURLResolver urlResolver;
    std::vector<Diagnostic> diagnostics;

    std::vector<const ParsedNode*> nodesOutsideTemplates() const;
};

// Why a parse failed. Carries no message of its own: what() gives the case's name.
// - invalidDocumentURL: the document URL is not HTTP(S) with a host.
// - nodeLimitExceeded, depthLimitExceeded: the tree would break the parser's node or depth limit.
// - attributeBudgetExceeded: misnested markup reopens elements with so many attributes that their copies
//   (every listed node owns its attributes, while the tree's clones share one list) would pass the budget
//   for the source's size.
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
