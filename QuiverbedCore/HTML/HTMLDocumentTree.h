// The document tree that tree construction builds: one arena of nodes linked by index, with every name and
// text in one shared string buffer. Only the tree builder changes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/HTMLTagNames.h"

namespace quiverbed {

class HTMLDocumentTree {
public:
    using NodeIndex = std::uint32_t;
    static constexpr NodeIndex kNoNode = 0xFFFFFFFFu;
    static constexpr NodeIndex kDocumentNode = 0;

    enum class NodeKind : std::uint8_t { document, doctype, element, text, comment };
    enum class QuirksMode : std::uint8_t { noQuirks, limitedQuirks, quirks };
    // The namespace a foreign attribute was put in: xlink:href is "href" in xlink, xmlns:xlink is "xlink" in
    // xmlns, and xmlns itself is "xmlns" in xmlns without a prefix.
    enum class AttributeNamespace : std::uint8_t { none, xlink, xml, xmlns };

    struct TextRange {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    struct Attribute {
        TextRange localName;
        TextRange value;
        AttributeNamespace attributeNamespace = AttributeNamespace::none;
    };

    struct Node {
        NodeKind kind = NodeKind::element;
        HTMLNamespace elementNamespace = HTMLNamespace::html;
        HTMLTag tag = HTMLTag::unknown;  // elements only
        bool htmlIntegrationPoint = false;  // MathML annotation-xml with an HTML encoding
        NodeIndex parent = kNoNode;
        NodeIndex previousSibling = kNoNode;
        NodeIndex nextSibling = kNoNode;
        NodeIndex firstChild = kNoNode;
        NodeIndex lastChild = kNoNode;
        // Element: local name (SVG names adjusted). Doctype: name. Text and comment: data.
        TextRange text;
        // Elements only: a range of attributes(); clones of one element share it.
        std::uint32_t firstAttribute = 0;
        std::uint32_t attributeCount = 0;
        // Text nodes only: bytes reserved for the data at text.offset, so appending rarely moves it.
        std::uint32_t textCapacity = 0;
    };

    // Every node ever made, the document first. A node taken out of the tree (the body a frameset replaces)
    // stays here without a parent; walks from the document never reach it.
    std::span<const Node> nodes() const { return nodes_; }
    const Node& node(NodeIndex index) const { return nodes_[index]; }

    std::string_view string(TextRange range) const {
        return std::string_view(strings_).substr(range.offset, range.length);
    }
    // The buffer string() views: every name and text of the tree.
    std::string_view text() const { return strings_; }
    // Hands the buffer over whole. Views into it, made before or after, stay valid: it is on the heap from the
    // start and never moves once the tree is built.
    std::string takeText() { return std::move(strings_); }
    std::string_view localName(NodeIndex element) const { return string(nodes_[element].text); }
    // The data of a text or comment node.
    std::string_view data(NodeIndex node) const { return string(nodes_[node].text); }
    std::span<const Attribute> attributes(NodeIndex element) const;
    // "xlink", "xml", "xmlns" or empty, as the attribute's name is written with its prefix.
    std::string_view prefix(const Attribute& attribute) const;

    std::string_view doctypeName() const { return string(doctypeName_); }
    std::string_view doctypePublicIdentifier() const { return string(doctypePublicIdentifier_); }
    std::string_view doctypeSystemIdentifier() const { return string(doctypeSystemIdentifier_); }
    QuirksMode quirksMode() const { return quirksMode_; }

    // Nodes reachable from the document, the document included; counted while the tree is built.
    std::size_t nodesInTree() const { return nodesInTree_; }

    // One line per node, "| " then two spaces per ancestor below the document, the way the tree-construction
    // tests write their expected trees (template contents under a "content" line, attributes sorted).
    std::string dump() const;

private:
    friend class HTMLTreeBuilder;

    std::vector<Node> nodes_;
    std::vector<Attribute> attributes_;
    std::string strings_;
    TextRange doctypeName_;
    TextRange doctypePublicIdentifier_;
    TextRange doctypeSystemIdentifier_;
    QuirksMode quirksMode_ = QuirksMode::noQuirks;
    std::size_t nodesInTree_ = 0;
};

}  // namespace quiverbed
