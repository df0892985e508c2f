// The bounded, flat, pre-order document tree that every extractor reads.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/HTML/HTMLAttribute.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct ParsedNode {
    QUIVERBED_NESTED_ENUM(Kind, document, element, text, data, other)

    std::string id;  // "n" + pre-order index; "n0" is the document node
    std::optional<std::string> parentID;
    ChildPath childPath;  // shares its parent's steps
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

struct ParsedDocument {
    Shared<SourceCapture> source;
    AbsoluteURL finalURL;
    std::vector<ParsedNode> nodes;  // pre-order
    DocumentURLResolver urlResolver;
    std::vector<Diagnostic> diagnostics;

    std::vector<const ParsedNode*> nodesOutsideTemplates() const { return quiverbed::nodesOutsideTemplates(nodes); }
};

// Why a parse failed. Carries no message of its own.
enum class HTMLParserError { invalidDocumentURL, nodeLimitExceeded, depthLimitExceeded };

class HTMLParserFailure : public std::exception {
public:
    explicit HTMLParserFailure(HTMLParserError error) : error(error) {}
    const char* what() const noexcept override;
    HTMLParserError error;
};

// The HTML parser's own failure. Clones of a formatting element share one attribute list in the parser's tree,
// but every listed node owns its copy: misnested markup that reopens an element with many attributes would
// multiply them by the node count.
class HTMLAttributeBudgetExceeded : public std::runtime_error {
public:
    HTMLAttributeBudgetExceeded()
        : std::runtime_error("Markup reopens elements whose attributes, copied to every reopened element, exceed "
                             "the parser's memory budget.") {}
};

// Parses a captured source at a document URL, or throws HTMLParserFailure or HTMLAttributeBudgetExceeded.
class HTMLDocumentParsing {
public:
    virtual ~HTMLDocumentParsing() = default;
    virtual ParsedDocument parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL) const = 0;
};

}  // namespace quiverbed
