/*
 * Turns captured HTML into a flat list of nodes in document order, together with a URL resolver
 * and diagnostics. Parsing starts with the URL check, then builds a gumbo tree, which an iterative
 * walk copies into the list while enforcing the node and depth limits. The walk also notes where
 * outermost svg elements landed, and their markup is filled in once it has finished. The finished
 * list then supplies the base element for URL resolution. The gumbo tree has to stay alive until
 * the svg markup is written, because both the walk and its svg records point into it.
 */
#include "QuiverbedCore/StandardHTMLParser.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "QuiverbedCore/GumboTree.h"
#include "QuiverbedCore/Unicode.h"

#ifndef QUIVERBED_GUMBO_VERSION
#error "QUIVERBED_GUMBO_VERSION must name the version of the gumbo library linked"
#endif

namespace quiverbed {

namespace {

constexpr std::string_view kRecoveredDOMCode = "html.recovered-dom";
constexpr std::string_view kRecoveredDOMMessage =
    "DOM order follows HTML tree recovery. Malformed markup may move or insert nodes; original bytes remain "
    "available.";
constexpr std::string_view kSourceLocationsUnavailableCode = "html.source-locations-unavailable";
constexpr std::string_view kSourceLocationsUnavailableMessage =
    "Locators identify parsed DOM nodes, not exact original source byte or line ranges.";
constexpr std::string_view kRecoveryDiagnosticsUnavailableCode = "html.recovery-diagnostics-unavailable";
// The macro has to expand to a string literal, since adjacent literals are joined here at compile
// time.
constexpr std::string_view kRecoveryDiagnosticsUnavailableMessage =
    "Parsed with gumbo " QUIVERBED_GUMBO_VERSION
    ", which does not expose an enumerable list of the recovery errors it met. A parsed DOM is not proof of "
    "valid HTML; attributes may be normalised or dropped.";
constexpr std::string_view kBaseRejectedCode = "url.base-rejected";
constexpr std::string_view kBaseRejectedMessage =
    "First base href is unusable for HTTP resolution; final document URL used.";
constexpr std::string_view kSourceTruncatedCode = "source.truncated";
constexpr std::string_view kSourceTruncatedMessage =
    "Input source is truncated; missing markup cannot establish absence.";

// A tag name starts with a letter in HTML, so the leading # keeps these names from matching an
// element in a comparison by name.
constexpr std::string_view kDocumentNodeName = "#document";
constexpr std::string_view kDoctypeNodeName = "#doctype";
constexpr std::string_view kTextNodeName = "#text";
constexpr std::string_view kDataNodeName = "#data";
constexpr std::string_view kCommentNodeName = "#comment";

// The number is the node's position in the output list, so the document is n0 and the node at
// index 12 is n12.
std::string nodeID(std::size_t index) { return "n" + std::to_string(index); }

bool isNamed(const ParsedNode& node, std::string_view lowercaseName) {
    return equalsASCIICaseInsensitive(node.name, lowercaseName);
}

// The text of script and style elements is raw data, not text.
bool holdsRawData(const ParsedNode& node) {
    return node.kind == ParsedNode::Kind::element && (isNamed(node, "script") || isNamed(node, "style"));
}

// A gumbo node as a ParsedNode without its place in the tree; nullptr stands for the doctype.
ParsedNode describe(const GumboNode* node, bool parentHoldsRawData) {
    // Attributes keep gumbo's order, and templates are treated as ordinary elements. For a comment
    // just the kind and name are set; its text is not copied.
    ParsedNode parsed;
    if (node == nullptr) {
        parsed.kind = ParsedNode::Kind::other;
        parsed.name = kDoctypeNodeName;
        return parsed;
    }
    switch (node->type) {
        case GUMBO_NODE_DOCUMENT:
            parsed.kind = ParsedNode::Kind::document;
            parsed.name = kDocumentNodeName;
            break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node->v.element;
            parsed.kind = ParsedNode::Kind::element;
            parsed.name = gumboElementName(element);
            parsed.attributes.reserve(element.attributes.length);
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                const auto& attribute = *static_cast<const GumboAttribute*>(element.attributes.data[i]);
                parsed.attributes.push_back({gumboAttributeName(attribute), gumboAttributeValue(attribute)});
            }
            break;
        }
        // Whitespace-only text gets a node of its own like other text, so positions in the list of
        // siblings agree with gumbo's child indices.
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA:
            parsed.kind = parentHoldsRawData ? ParsedNode::Kind::data : ParsedNode::Kind::text;
            parsed.name = parentHoldsRawData ? kDataNodeName : kTextNodeName;
            parsed.value = gumboNodeText(*node);
            break;
        case GUMBO_NODE_COMMENT:
            parsed.kind = ParsedNode::Kind::other;
            parsed.name = kCommentNodeName;
            break;
    }
    return parsed;
}

// Pairs a position in the output list with its gumbo node. The position stays right when the list
// is moved out of the walk, whereas a pointer into the list could dangle as it grows.
struct OutermostSVG {
    std::size_t index;
    const GumboNode* node;
};

// Pre-order walk with an explicit stack of open parents. Each node is tested against both limits before it
// is added, the node count first.
class TreeWalk {
public:
    TreeWalk(const GumboTree& tree, std::int64_t maximumNodes, std::int64_t maximumDepth)
        : tree_(tree), maximumNodes_(maximumNodes), maximumDepth_(maximumDepth) {}

    // Call once, because the list is moved out at the end; the svg records remain readable
    // afterwards. With document children {nullptr, html} and html holding head and body, the
    // result is n0 document with path {}, n1 doctype {0}, n2 html {1}, n3 head {1,0}, n4 body
    // {1,1}.
    std::vector<ParsedNode> run() {
        documentChildren_ = tree_.documentChildren();
        nodes_.reserve(countNodes());
        add(&tree_.document(), {}, std::nullopt);
        openParent(documentChildren_, false, false);
        while (!parents_.empty()) {
            Parent& parent = parents_.back();
            if (parent.next == parent.children.size()) {
                parents_.pop_back();
                // The document sits on the stack without a path entry, so path_ is one shorter
                // than parents_ and is already empty when the document itself is popped.
                if (!path_.empty()) path_.pop_back();
                continue;
            }
            // Advancing before the descent lets the parent resume at the following sibling once
            // this child's subtree is done.
            const std::size_t childIndex = parent.next++;
            const GumboNode* child = parent.children[childIndex];
            const bool insideSVG = parent.insideSVG;
            const std::size_t parentIndex = parent.index;
            std::vector<std::int64_t> childPath = path_;
            childPath.push_back(static_cast<std::int64_t>(childIndex));

            // The reference points into nodes_ and holds until the next add, so everything needed
            // from it is read within this iteration.
            ParsedNode& added = add(child, std::move(childPath), parentIndex, parent.holdsRawData);
            const bool isSVG = isNamed(added, "svg");
            // An svg nested at any depth inside another is not recorded, because the flag is
            // passed down through all elements between them. The new node is the last in the list,
            // hence size minus one.
            if (isSVG && !insideSVG && added.kind == ParsedNode::Kind::element) {
                outermostSVGs_.push_back({nodes_.size() - 1, child});
            }
            // The doctype has no gumbo node to ask for children. Childless nodes are never opened,
            // so path_ and parents_ grow together here.
            if (child != nullptr && !gumboChildren(*child).empty()) {
                path_.push_back(static_cast<std::int64_t>(childIndex));
                openParent(gumboChildren(*child), insideSVG || isSVG, holdsRawData(added));  // invalidates `parent`
            }
        }
        return std::move(nodes_);
    }

    const std::vector<OutermostSVG>& outermostSVGs() const { return outermostSVGs_; }

private:
    // An open node whose children are still being visited. The span is a view: for the document it
    // looks into documentChildren_, which as a member lives as long as the stack.
    struct Parent {
        std::span<const GumboNode* const> children;
        std::size_t next;
        std::size_t index;  // in the output list
        bool insideSVG;     // the flag the children inherit
        bool holdsRawData;
    };

    ParsedNode& add(const GumboNode* node, std::vector<std::int64_t> childPath,
                    std::optional<std::size_t> parentIndex, bool parentHoldsRawData = false) {
        // Exactly maximumNodes nodes are allowed: with a limit of 3, n0 to n2 are added and the
        // fourth attempt throws. A limit of zero or less rejects even the document. Both tests
        // come before describe, so a rejected node's text is not copied.
        if (static_cast<std::int64_t>(nodes_.size()) >= maximumNodes_) {
            throw HTMLParserFailure(HTMLParserError::nodeLimitExceeded);
        }
        // Depth is the path length, with the document at 0. A maximum of 2 admits html (1) and
        // body (2) but throws on a child of body (3).
        if (static_cast<std::int64_t>(childPath.size()) > maximumDepth_) {
            throw HTMLParserFailure(HTMLParserError::depthLimitExceeded);
        }
        ParsedNode parsed = describe(node, parentHoldsRawData);
        parsed.id = nodeID(nodes_.size());
        // Pre-order guarantees that the parent is already in the list with its id set.
        if (parentIndex) parsed.parentID = nodes_[*parentIndex].id;
        parsed.childPath = std::move(childPath);
        nodes_.push_back(std::move(parsed));
        return nodes_.back();
    }

    // The number of nodes the walk will add, counted up to one past the limit: reserving the list once
    // spares copying large nodes as it grows.
    std::size_t countNodes() const {
        // A negative limit is raised to zero before the cast, which would otherwise turn it into a
        // huge unsigned number.
        const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(maximumNodes_, 0)) + 1;
        // Doctype entries are counted here but not queued below, as they have no node to look
        // into. For children {nullptr, html} with two nodes under html the count runs 1 + 2 + 2 =
        // 5. Visiting order is irrelevant to a count, so a plain stack will do.
        std::size_t count = 1 + documentChildren_.size();
        std::vector<const GumboNode*> pending;
        for (const GumboNode* child : documentChildren_) {
            if (child != nullptr) pending.push_back(child);
        }
        while (!pending.empty() && count < limit) {
            const GumboNode* node = pending.back();
            pending.pop_back();
            const auto children = gumboChildren(*node);
            count += children.size();
            if (count < limit) pending.insert(pending.end(), children.begin(), children.end());
        }
        // One step can overshoot by a whole list of children, so the result is capped; a huge tree
        // under a limit of 10 reserves 11 places.
        return std::min(count, limit);
    }

    void openParent(std::span<const GumboNode* const> children, bool insideSVG, bool holdsRawData) {
        // Takes the last added node as the parent, so this must follow the add of that node before
        // any other is added.
        parents_.push_back({children, 0, nodes_.size() - 1, insideSVG, holdsRawData});
    }

    const GumboTree& tree_;
    const std::int64_t maximumNodes_;
    const std::int64_t maximumDepth_;
    std::vector<const GumboNode*> documentChildren_;
    std::vector<Parent> parents_;
    std::vector<std::int64_t> path_;  // child path of the parent on top of the stack
    std::vector<ParsedNode> nodes_;
    std::vector<OutermostSVG> outermostSVGs_;
};

Diagnostic documentDiagnostic(std::string_view code, Diagnostic::Severity severity, std::string_view message) {
    return Diagnostic{std::string(code), severity, std::string(message), {EvidenceReference::document()}};
}

}  // namespace

ParsedDocument StandardHTMLParser::parse(const SourceCapture& source, const AbsoluteURL& documentURL) const {
    // Checked before any parsing work. This and the two limits in the walk are reported by
    // throwing; the conditions found further down become diagnostics instead.
    if (!DocumentURLResolver::isHTTPURL(documentURL)) throw HTMLParserFailure(HTMLParserError::invalidDocumentURL);

    const GumboTree tree(source.decodedHTML);
    TreeWalk walk(tree, maximumNodes, maximumDepth);
    std::vector<ParsedNode> nodes = walk.run();
    // Only a walk within both limits reaches here, so the markup is written for bounded subtrees only.
    for (const auto& svg : walk.outermostSVGs()) nodes[svg.index].serializedSVG = serializeGumboSVG(*svg.node);

    // Points into nodes, so the list must not change size while this is in use.
    const ParsedNode* base = nullptr;
    std::optional<std::string> baseHref;
    for (const ParsedNode* node : nodesOutsideTemplates(nodes)) {
        // A base without an href is passed over, but the first one with an href ends the search
        // even if its value proves unusable; a later base is not tried in its place.
        if (!node->isElement("base")) continue;
        if (auto href = node->attributeValue("href")) {
            base = node;
            baseHref = std::string(*href);
            break;
        }
    }
    DocumentURLResolver resolver(documentURL, std::move(baseHref));

    std::vector<Diagnostic> diagnostics;
    diagnostics.push_back(documentDiagnostic(kRecoveredDOMCode, Diagnostic::Severity::information,
                                             kRecoveredDOMMessage));
    diagnostics.push_back(documentDiagnostic(kSourceLocationsUnavailableCode, Diagnostic::Severity::information,
                                             kSourceLocationsUnavailableMessage));
    diagnostics.push_back(documentDiagnostic(kRecoveryDiagnosticsUnavailableCode, Diagnostic::Severity::warning,
                                             kRecoveryDiagnosticsUnavailableMessage));
    // The pointer test guards the evidence call, which ties this diagnostic to the base element
    // rather than to the whole document.
    if (resolver.baseWasRejected() && base != nullptr) {
        diagnostics.push_back(Diagnostic{std::string(kBaseRejectedCode), Diagnostic::Severity::warning,
                                         std::string(kBaseRejectedMessage), {base->evidence()}});
    }
    if (source.completeness == SourceCapture::Completeness::truncated) {
        diagnostics.push_back(documentDiagnostic(kSourceTruncatedCode, Diagnostic::Severity::warning,
                                                 kSourceTruncatedMessage));
    }

    return ParsedDocument{source, documentURL, std::move(nodes), std::move(resolver), std::move(diagnostics)};
}

}  // namespace quiverbed
