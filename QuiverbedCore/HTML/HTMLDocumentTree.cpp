/*
 * Read access to a finished tree: an element's attributes, an attribute's written prefix, and a
 * text dump of the whole tree. Nodes refer to each other by index, and to their names, values and
 * data by ranges into one string buffer, so these functions mostly resolve indexes and ranges into
 * views. dump() builds on the others, walking from the document node with its own stack, so deep
 * nesting does not use up the call stack.
 */
#include "QuiverbedCore/HTML/HTMLDocumentTree.h"

#include <algorithm>
#include <utility>

namespace quiverbed {

namespace {

// Static storage, so a view returned by prefix() does not depend on the tree's own buffer.
constexpr std::string_view kXLinkPrefix = "xlink";
constexpr std::string_view kXMLPrefix = "xml";
constexpr std::string_view kXMLNSPrefix = "xmlns";
constexpr std::string_view kTemplateContentsLine = "content";

// The trailing space separates the designator from the local name: an SVG path prints as <svg
// path>, while an HTML p prints as plain <p>.
std::string_view namespaceDesignator(HTMLNamespace elementNamespace) {
    switch (elementNamespace) {
        case HTMLNamespace::svg: return "svg ";
        case HTMLNamespace::mathML: return "math ";
        case HTMLNamespace::html: break;
    }
    return "";
}

}  // namespace

// The index must be that of an existing node, as it is not checked. Nodes of other kinds and
// elements without attributes give an empty span.
std::span<const HTMLDocumentTree::Attribute> HTMLDocumentTree::attributes(NodeIndex element) const {
    const Node& owner = nodes_[element];
    if (owner.kind != NodeKind::element || owner.attributeCount == 0) return {};
    return std::span<const Attribute>(attributes_).subspan(owner.firstAttribute, owner.attributeCount);
}

std::string_view HTMLDocumentTree::prefix(const Attribute& attribute) const {
    switch (attribute.attributeNamespace) {
        case AttributeNamespace::xlink: return kXLinkPrefix;
        case AttributeNamespace::xml: return kXMLPrefix;
        // xmlns itself is in the xmlns namespace without a prefix; xmlns:xlink has one.
        case AttributeNamespace::xmlns: return string(attribute.localName) == kXMLNSPrefix ? "" : kXMLNSPrefix;
        case AttributeNamespace::none: break;
    }
    return "";
}

std::string HTMLDocumentTree::dump() const {
    std::string out;
    // A tree without nodes has no document node to start from, so it dumps as an empty string.
    if (nodes_.empty()) return out;
    auto line = [&](std::size_t depth) {
        out += "| ";
        out.append(2 * depth, ' ');
    };
    // (node, depth below the document); a template's children print one level deeper, under "content".
    std::vector<std::pair<NodeIndex, std::size_t>> pending;
    // Pushes from the last child back to the first. The stack gives back the latest entry first,
    // so the first child is printed first, and its whole subtree comes before its next sibling.
    auto pushChildren = [&](NodeIndex parent, std::size_t depth) {
        for (NodeIndex child = nodes_[parent].lastChild; child != kNoNode; child = nodes_[child].previousSibling) {
            pending.emplace_back(child, depth);
        }
    };
    pushChildren(kDocumentNode, 0);
    while (!pending.empty()) {
        // Copied, not referenced, because the entry is removed at once and pushChildren may later
        // reallocate the vector.
        const auto [index, depth] = pending.back();
        pending.pop_back();
        const Node& current = nodes_[index];
        switch (current.kind) {
            case NodeKind::document: break;
            case NodeKind::doctype:
                line(depth);
                out += "<!DOCTYPE ";
                out += doctypeName();
                // Either identifier brings out both, so an empty one still holds its place: with
                // only a system identifier s, the line ends in "" "s".
                if (!doctypePublicIdentifier().empty() || !doctypeSystemIdentifier().empty()) {
                    out += " \"";
                    out += doctypePublicIdentifier();
                    out += "\" \"";
                    out += doctypeSystemIdentifier();
                    out += '"';
                }
                out += ">\n";
                break;
            case NodeKind::text:
                line(depth);
                out += '"';
                // Data is written as it stands, without escaping, so a line break inside it starts
                // an output line that has no "| " in front.
                out += data(index);
                out += "\"\n";
                break;
            case NodeKind::comment:
                line(depth);
                out += "<!-- ";
                out += data(index);
                out += " -->\n";
                break;
            case NodeKind::element: {
                line(depth);
                out += '<';
                out += namespaceDesignator(current.elementNamespace);
                out += localName(index);
                out += ">\n";
                // Names are built with a space after the namespace, not a colon, and then sorted
                // bytewise, so output does not depend on source order. xlink:href sorts as "xlink
                // href", and xmlns itself as "xmlns xmlns".
                std::vector<std::pair<std::string, std::string_view>> sorted;
                for (const auto& attribute : attributes(index)) {
                    std::string name;
                    switch (attribute.attributeNamespace) {
                        case AttributeNamespace::xlink: name = "xlink "; break;
                        case AttributeNamespace::xml: name = "xml "; break;
                        case AttributeNamespace::xmlns: name = "xmlns "; break;
                        case AttributeNamespace::none: break;
                    }
                    name += string(attribute.localName);
                    sorted.emplace_back(std::move(name), string(attribute.value));
                }
                std::sort(sorted.begin(), sorted.end());
                for (const auto& [name, value] : sorted) {
                    // Attributes stand one level below their element, level with its children, and
                    // are written before any child is popped.
                    line(depth + 1);
                    out += name;
                    out += "=\"";
                    out += value;
                    out += "\"\n";
                }
                // Only an HTML template gets the extra line. For a template at depth 1, "content"
                // is at depth 2 and its children at depth 3; a template element in SVG prints its
                // children directly at depth 2.
                if (current.elementNamespace == HTMLNamespace::html && current.tag == HTMLTag::template_) {
                    line(depth + 1);
                    out += kTemplateContentsLine;
                    out += '\n';
                    pushChildren(index, depth + 2);
                } else {
                    pushChildren(index, depth + 1);
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace quiverbed
