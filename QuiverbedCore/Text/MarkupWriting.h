// Elements written back as markup from a tree, for the serializers that rebuild markup rather than cut it out of a
// source (the source inspector's snippets, the passive SVG check's output): names as given, values between double
// quotes, and text escaped as attribute values are, quotes included, so that one escaping serves both.
#pragma once

#include <string>
#include <string_view>

#include "QuiverbedCore/Text/MarkupEscaping.h"

namespace quiverbed {

// ` name="value"`.
inline void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendEscapedMarkup(out, value, MarkupContext::attributeValue);
    out += '"';
}

// `<name a="v" b="w">`, from any range of name and value pairs, in its order.
template <typename Attributes>
void appendStartTag(std::string& out, std::string_view name, const Attributes& attributes) {
    out += '<';
    out += name;
    for (const auto& [attributeName, value] : attributes) appendAttribute(out, attributeName, value);
    out += '>';
}

inline void appendEndTag(std::string& out, std::string_view name) {
    out += "</";
    out += name;
    out += '>';
}

inline void appendText(std::string& out, std::string_view text) {
    appendEscapedMarkup(out, text, MarkupContext::attributeValue);
}

}  // namespace quiverbed
