// The element names the extractors look for, and each node's name and kind read once per document, so the
// extractors compare small numbers instead of lower-casing and comparing texts node by node.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// A lower-case name that some extractor tests for; `other` stands for every other name.
enum class ElementName : std::uint8_t {
    other,
    a, area, article, aside, astroIsland, b, blockquote, body, br, canvas, cite, code, dfn, div, em, figcaption,
    figure, footer, h1, h2, h3, h4, h5, h6, head, header, html, i, iframe, img, li, link, main, math, meta, nav,
    noscript, object, ol, p, picture, pre, script, section, source, strong, style, svg, table, td, template_, th,
    title, tr, ul,
};

// Positions are the document's (ParsedNodePositions); holds no reference to the document.
class ElementNames {
public:
    using Position = ParsedNodePositions::Position;

    explicit ElementNames(const ParsedDocument& document);

    // The name a text compares equal to after full lower-casing.
    static ElementName classify(std::string_view name);

    // The node's name, whatever the node's kind.
    ElementName name(Position position) const { return entries_[position].name; }
    // The name of an element node; `other` for every other kind of node.
    ElementName element(Position position) const {
        const Entry entry = entries_[position];
        return entry.kind == ParsedNode::Kind::element ? entry.name : ElementName::other;
    }
    ParsedNode::Kind kind(Position position) const { return entries_[position].kind; }

private:
    struct Entry {
        ElementName name;
        ParsedNode::Kind kind;
    };
    std::vector<Entry> entries_;
};

}  // namespace quiverbed
