/*
 * Turns start, text, comment and end events into XML appended to one string. A start tag is left
 * without its ">" until the next event shows whether the element has content, which lets
 * endElement choose "/>". Names are repaired and namespaces declared as each tag is written, but
 * the need for an xlink declaration is known only after the whole subtree, so finish() inserts it
 * into the root tag afterwards. One object serves one root: finish() moves the text out and leaves
 * the other state as it was.
 */
#include "QuiverbedCore/HTML/SVGSerializer.h"

#include <algorithm>

#include "QuiverbedCore/Text/MarkupEscaping.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kHTMLNamespaceURI = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kSVGNamespaceURI = "http://www.w3.org/2000/svg";
constexpr std::string_view kMathMLNamespaceURI = "http://www.w3.org/1998/Math/MathML";
constexpr std::string_view kXLinkNamespaceURI = "http://www.w3.org/1999/xlink";
// The leading space lets this be inserted directly behind the root's name or its xmlns attribute.
constexpr std::string_view kXLinkDeclaration = " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

std::string_view namespaceURI(SVGSerializer::Namespace elementNamespace) {
    switch (elementNamespace) {
        case SVGSerializer::Namespace::html: return kHTMLNamespaceURI;
        case SVGSerializer::Namespace::svg: return kSVGNamespaceURI;
        case SVGSerializer::Namespace::mathML: return kMathMLNamespaceURI;
    }
    return kSVGNamespaceURI;
}

// XML 1.0 NameStartChar without the colon.
bool isNameStartCharacter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// XML 1.0 NameChar without the colon.
bool isNameCharacter(char32_t c) {
    return isNameStartCharacter(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isNCName(std::string_view name) {
    if (name.empty()) return false;
    // Names are nearly always ASCII, checked without decoding.
    std::size_t ascii = 0;
    for (; ascii < name.size() && static_cast<unsigned char>(name[ascii]) < 0x80; ++ascii) {
        const auto c = static_cast<char32_t>(name[ascii]);
        // A colon is in neither set, so a prefixed name such as "a:b" fails here.
        if (ascii == 0 ? !isNameStartCharacter(c) : !isNameCharacter(c)) return false;
    }
    if (ascii == name.size()) return true;
    bool first = true;
    for (char32_t c : toScalars(name)) {
        if (first ? !isNameStartCharacter(c) : !isNameCharacter(c)) return false;
        first = false;
    }
    // U+FFFD lies inside the allowed ranges, so a replacement character produced by decoding would
    // pass the loop; malformed bytes have to be caught separately.
    return isValidUTF8(name);
}

// A name without a prefix that XML accepts: each character a name cannot hold becomes "_". The name itself
// when it is one already, else the repaired name written into `repaired`.
std::string_view toNCName(std::string_view name, std::string& repaired) {
    // The result views either `name` or `repaired`, so it holds only until one of them changes.
    if (isNCName(name)) return name;
    std::string& result = repaired;
    result.clear();
    bool first = true;
    for (char32_t c : toScalars(name)) {
        // A first character that may stand later in a name is kept behind an underscore, and any
        // other is replaced by it: "1a" becomes "_1a", "@click" becomes "_click".
        if (first && !isNameStartCharacter(c)) {
            result += '_';
            if (isNameCharacter(c)) appendUTF8(result, c);
        } else {
            appendUTF8(result, isNameCharacter(c) ? c : U'_');
        }
        first = false;
    }
    if (result.empty()) result = "_";
    return result;
}

}  // namespace

void SVGSerializer::closeStartTag() {
    if (!startTagOpen_) return;
    out_ += '>';
    startTagOpen_ = false;
}

// Names arrive here after repair, so "a:b" and "a@b" both count as "a_b" and only the first is
// written.
bool SVGSerializer::firstUse(std::string_view attributeName) {
    if (attributeNames_.size() < kListedNames) {
        if (std::find(attributeNames_.begin(), attributeNames_.end(), attributeName) != attributeNames_.end()) {
            return false;
        }
        attributeNames_.emplace_back(attributeName);
        return true;
    }
    // The seventeenth distinct name finds the set empty and seeds it with the sixteen listed ones.
    // The list stops growing there, so the set alone decides from then on.
    if (manyAttributeNames_.empty()) manyAttributeNames_.insert(attributeNames_.begin(), attributeNames_.end());
    return manyAttributeNames_.emplace(attributeName).second;
}

void SVGSerializer::writeAttribute(std::string_view name, std::string_view value) {
    if (!firstUse(name)) return;  // a repeated name would not be XML
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscapedXML(out_, value, MarkupContext::attributeValue);
    out_ += '"';
}

void SVGSerializer::startElement(std::string_view name, Namespace elementNamespace,
                                 std::span<const Attribute> attributes) {
    closeStartTag();
    const bool isRoot = !rootStarted_;
    rootStarted_ = true;
    if (isRoot) elementNamespace = Namespace::svg;
    const std::string_view uri = namespaceURI(elementNamespace);
    // An unprefixed name takes its namespace from the enclosing element, so a declaration is
    // needed just where the two differ, as for an html element inside svg. The check for an empty
    // stack also keeps back() from being called on one.
    const bool declaresNamespace = isRoot || open_.empty() || open_.back().elementNamespace != elementNamespace;

    std::string repaired;
    // Copied into its own string because `repaired` is reused for the attribute names below.
    std::string elementName(toNCName(name, repaired));
    out_ += '<';
    out_ += elementName;
    attributeNames_.clear();
    manyAttributeNames_.clear();
    if (declaresNamespace) {
        // When the source already carries the right xmlns, the attribute loop writes it in its
        // original place instead.
        bool sourceDeclares = false;
        for (const auto& attribute : attributes) {
            if (attribute.name == "xmlns" && attribute.value == uri) sourceDeclares = true;
        }
        if (!sourceDeclares) writeAttribute("xmlns", uri);
    }
    // Later writes only append, so this offset into the root's start tag still holds when finish()
    // uses it.
    if (isRoot) xlinkDeclarationAt_ = out_.size();

    for (const auto& attribute : attributes) {
        const std::string_view attributeName = attribute.name;
        if (attributeName == "xmlns") {
            // Any other value would move the element out of the namespace the HTML parser gave it.
            if (attribute.value == uri) writeAttribute(attributeName, attribute.value);
        } else if (attributeName.starts_with("xmlns:")) {
            // Only the xlink prefix is ever used in the output, so other declarations are left out.
            if (attributeName == "xmlns:xlink" && attribute.value == kXLinkNamespaceURI) {
                writeAttribute(attributeName, attribute.value);
                // Only a declaration on the root covers the whole tree; one on a descendant does
                // not stop finish() from adding its own.
                if (isRoot) rootDeclaresXLink_ = true;
            }
        } else if (attributeName.starts_with("xlink:") && isNCName(attributeName.substr(6))) {
            usesXLink_ = true;
            writeAttribute(attributeName, attribute.value);
        } else if (attributeName.starts_with("xml:") && isNCName(attributeName.substr(4))) {
            writeAttribute(attributeName, attribute.value);  // the xml prefix needs no declaration
        } else {
            // Other prefixes are folded into the name, as "on:click" becomes "on_click". So is a
            // malformed xlink name: "xlink:a:b" becomes "xlink_a_b" and does not count as a use of
            // the prefix.
            writeAttribute(toNCName(attributeName, repaired), attribute.value);
        }
    }
    startTagOpen_ = true;
    // The repaired name is stored, so the end tag matches the start tag.
    open_.push_back({std::move(elementName), elementNamespace});
}

void SVGSerializer::endElement() {
    // An end without a matching start is ignored.
    if (open_.empty()) return;
    if (startTagOpen_) {
        out_ += "/>";
        startTagOpen_ = false;
    } else {
        out_ += "</";
        out_ += open_.back().name;
        out_ += '>';
    }
    open_.pop_back();
}

void SVGSerializer::text(std::string_view text) {
    // Returning before the tag is closed lets an element with only empty text still end as "/>".
    if (text.empty()) return;
    closeStartTag();
    appendEscapedXML(out_, text, MarkupContext::text);
}

void SVGSerializer::comment(std::string_view text) {
    // Even an empty comment counts as content, so its parent gets a full end tag.
    closeStartTag();
    std::string escaped;  // only the characters XML forbids are replaced: markup in a comment stays literal
    appendEscapedXML(escaped, text, MarkupContext::comment);
    out_ += "<!--";
    // XML comments cannot hold "--" nor end with "-": a space goes between such hyphens and after a last one.
    char previous = '\0';
    // "a--b-" comes out as "a- -b- ". Going byte by byte is enough, since a hyphen byte never
    // occurs inside a multi-byte UTF-8 character.
    for (char c : escaped) {
        if (c == '-' && previous == '-') out_ += ' ';
        out_ += c;
        previous = c;
    }
    if (previous == '-') out_ += ' ';
    out_ += "-->";
}

std::string SVGSerializer::finish() {
    while (!open_.empty()) endElement();
    if (usesXLink_ && !rootDeclaresXLink_) {
        // Inserting shifts everything behind the offset, so it waits until nothing more will be
        // written. It also works when the root was closed as "/>", because the offset lies before
        // that.
        out_.insert(xlinkDeclarationAt_, kXLinkDeclaration);
    }
    return std::move(out_);
}

}  // namespace quiverbed
