// Foreign content: the SVG and MathML name adjustments that tree construction makes to foreign elements and
// their attributes, and the HTML start tags that break out of foreign content. WHATWG HTML 13.2.6.1 Creating and
// inserting nodes (adjust MathML, SVG and foreign attributes) and 13.2.6.5 The rules for parsing tokens in foreign
// content.
#pragma once

#include <optional>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLDocumentTree.h"
#include "QuiverbedCore/HTML/HTMLTagNames.h"

namespace quiverbed {

// The SVG element name for a lower-case tag name ("foreignobject" gives "foreignObject"); the name itself
// when SVG has no mixed-case spelling of it.
std::string_view adjustSVGTagName(std::string_view lowercaseName);

// The SVG attribute name for a lower-case one ("viewbox" gives "viewBox"); the name itself otherwise.
std::string_view adjustSVGAttributeName(std::string_view lowercaseName);

// "definitionurl" gives "definitionURL"; every other name stays.
std::string_view adjustMathMLAttributeName(std::string_view lowercaseName);

struct ForeignAttributeName {
    HTMLDocumentTree::AttributeNamespace attributeNamespace;
    std::string_view localName;
};

// The namespace and local name of xlink:*, xml:lang, xml:space, xmlns and xmlns:xlink on a foreign element;
// nothing for any other name.
std::optional<ForeignAttributeName> adjustForeignAttributeName(std::string_view lowercaseName);

// The start tags that end foreign content (font only with a color, face or size attribute).
bool breaksOutOfForeignContent(HTMLTag tag);

}  // namespace quiverbed
