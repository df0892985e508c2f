// The bounded, flat, pre-order document tree that every extractor reads.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/HTMLAttribute.h"
#include "QuiverbedCore/HTML/ParsedNodePositions.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/Shared.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

// One attribute of a parsed element. The texts belong to the element's document.
struct ParsedAttribute {
    std::string_view name;
    std::string_view value;  // character references decoded; empty for an attribute written without a value

    explicit operator HTMLAttribute() const { return {std::string(name), std::string(value)}; }
    bool operator==(const ParsedAttribute&) const = default;
};

// The texts, attribute lists and child path steps that a parsed document's nodes view, at addresses that never
// move. A page lists up to 100,000 nodes, so they view one store instead of each owning its strings and paths.
class ParsedNodeStorage {
public:
    ParsedNodeStorage() = default;
    ParsedNodeStorage(const ParsedNodeStorage&) = delete;
    ParsedNodeStorage& operator=(const ParsedNodeStorage&) = delete;

    // Keeps a whole text; a view into it made before or after stays valid while the store lives.
    std::string_view keep(std::string text);
    std::string_view copy(std::string_view text);
    // For lists made by hand: the attributes with their texts copied here.
    std::span<const ParsedAttribute> copyAttributes(std::span<const HTMLAttribute> attributes);
    // Room for `count` attributes, filled by the caller.
    std::span<ParsedAttribute> attributes(std::size_t count);
    // Keeps the steps of the child paths a builder lent to the nodes (ChildPath::Builder::keeper).
    void keepPaths(ChildPath keeper) { paths_ = std::move(keeper); }

private:
    char* characters(std::size_t count);

    std::deque<std::string> texts_;
    std::vector<std::unique_ptr<char[]>> characterBlocks_;
    char* nextCharacter_ = nullptr;
    std::size_t charactersLeft_ = 0;
    std::vector<std::unique_ptr<ParsedAttribute[]>> attributeBlocks_;
    ParsedAttribute* nextAttribute_ = nullptr;
    std::size_t attributesLeft_ = 0;
    ChildPath paths_;
};

// Owned copies, for records that outlive the document.
std::vector<HTMLAttribute> ownedAttributes(std::span<const ParsedAttribute> attributes);

// A node of the parsed list. Its texts are views into its document's storage (or, for a hand-made list, into
// whatever its maker keeps alive), so a node is only read while its document lives.
struct ParsedNode {
    QUIVERBED_NESTED_ENUM_OF(Kind, std::uint8_t, document, element, text, data, other)

    std::string_view id;  // "n" + pre-order index; "n0" is the document node
    std::optional<std::string_view> parentID;
    // Shares its parent's steps; a parser's list lends them from its storage, so a copy is what outlives it.
    // The kind takes the path's padding.
    [[no_unique_address]] ChildPath childPath;
    Kind kind = Kind::other;
    std::string_view name;  // lower-case tag name for HTML elements; "#document", "#text", "#data", "#comment"...
    std::span<const ParsedAttribute> attributes;
    std::optional<std::string_view> value;  // text nodes: the text as parsed; data nodes: the raw data
    std::optional<std::string_view> serializedSVG;  // outermost svg elements only: their XML markup

    EvidenceReference evidence() const { return EvidenceReference::dom(id, childPath); }

    // The value of the first attribute whose name matches regardless of case (full Unicode lower-casing).
    std::optional<std::string_view> attributeValue(std::string_view attributeName) const;

    // True for an element whose lower-cased name is `lowercaseName`.
    bool isElement(std::string_view lowercaseName) const;

    // Attributes compare by their texts.
    bool operator==(const ParsedNode& other) const;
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
