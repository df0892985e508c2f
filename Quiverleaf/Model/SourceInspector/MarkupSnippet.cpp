/*
 * Rebuilds a node's markup by walking the parsed tree depth first and appending to one string.
 * markupSnippet starts the visit count at zero, serializedMarkup runs the walk, and the two
 * mutually recursive helpers share that count by reference, so the node limit holds for the whole
 * subtree and not per level. The character limit is applied afterwards, to the finished string, so
 * a shortened result can carry both markers.
 */
#include "Quiverleaf/Model/SourceInspector/MarkupSnippet.h"

#include <algorithm>
#include <array>

#include "QuiverbedCore/Text/MarkupWriting.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {

using quiverbed::ParsedNode;

namespace {

constexpr std::array<std::string_view, 14> kVoidElements = {"area", "base",  "br",   "col",   "embed",
                                                            "hr",   "img",   "input", "link", "meta",
                                                            "param", "source", "track", "wbr"};

void appendMarkupOf(const ParsedNode& node, std::size_t& visited, const quiverbed::ParsedDocument& document,
                    std::string& out);

void appendChildren(const ParsedNode& node, std::size_t& visited, const quiverbed::ParsedDocument& document,
                    std::string& out) {
    // A node whose id has no position in the document is written as if it had no children.
    const auto position = document.positions.position(node.id);
    if (position == quiverbed::ParsedNodePositions::kNone) return;
    for (const auto child : document.positions.children(position)) {
        appendMarkupOf(document.nodes[child], visited, document, out);
    }
}

// Writes into one string: a page's deep nesting would otherwise copy the inner markup once per level.
void appendMarkupOf(const ParsedNode& node, std::size_t& visited, const quiverbed::ParsedDocument& document,
                    std::string& out) {
    ++visited;
    if (visited > kSnippetNodeLimit) {
        // Only visit 241 meets this test, so the marker is written once; elements already open
        // still get their end tags after it.
        if (visited == kSnippetNodeLimit + 1) out += kSnippetNodeLimitMarker;
        return;
    }
    switch (node.kind) {
        case ParsedNode::Kind::element:
            quiverbed::appendStartTag(out, node.name, node.attributes);
            if (isSnippetVoidElement(node.name)) return;
            appendChildren(node, visited, document, out);
            quiverbed::appendEndTag(out, node.name);
            return;
        case ParsedNode::Kind::text:
            quiverbed::appendText(out, node.value.value_or(""));
            return;
        case ParsedNode::Kind::data:
            // Data goes out as it stands, while text above passes through appendText.
            out += node.value.value_or("");
            return;
        case ParsedNode::Kind::document:
        case ParsedNode::Kind::other:
            appendChildren(node, visited, document, out);
            return;
    }
}

}  // namespace

bool isSnippetVoidElement(std::string_view name) {
    return std::find(kVoidElements.begin(), kVoidElements.end(), name) != kVoidElements.end();
}

std::string serializedMarkup(const ParsedNode& node, std::size_t& visited, const quiverbed::ParsedDocument& document) {
    std::string out;
    appendMarkupOf(node, visited, document, out);
    return out;
}

std::string markupSnippet(const ParsedNode& node, const quiverbed::ParsedDocument& document) {
    std::size_t visited = 0;
    std::string markup = serializedMarkup(node, visited, document);
    const auto kept = quiverbed::graphemePrefix(markup, kSnippetCharacterLimit);
    // Both sizes are in bytes, so equal sizes mean nothing was cut; otherwise the marker is added
    // on top of the 16000 kept characters.
    if (kept.size() == markup.size()) return markup;
    markup.resize(kept.size());
    markup += kSnippetCharacterLimitMarker;
    return markup;
}

}  // namespace quiverleaf
