// Text written into HTML or XML markup with its markup characters as named character references: what every
// serializer of page and image markup writes its texts and attribute values with.
#pragma once

#include <string>
#include <string_view>

namespace quiverbed {

// Where the text goes, which decides what it escapes.
enum class MarkupContext {
    text,            // "&", "<" and ">"
    attributeValue,  // those and '"', for a value between double quotes
    comment,         // nothing: markup in a comment is literal
};

// Appends the text with the markup characters of its context escaped by name; everything else as it is.
void appendEscapedMarkup(std::string& out, std::string_view text, MarkupContext context);

// The same for an XML document, which every XML reader must accept: the text is repaired to valid UTF-8 first,
// and the characters XML 1.0 does not allow (C0 controls but tab, line feed and carriage return; U+FFFE; U+FFFF)
// become U+FFFD.
void appendEscapedXML(std::string& out, std::string_view text, MarkupContext context);

}  // namespace quiverbed
