// Writes one svg element and its subtree as namespaced XML, fed one event at a time by a tree walk.
// Only "&amp;", "&lt;", "&gt;" and (in attribute values) "&quot;" are escaped, everything else is literal;
// no pretty-printing; an element without children is written "<x/>". The output is well-formed XML for
// any input: the namespaces the markup needs are declared, names that XML cannot hold are made into names
// it can, characters XML forbids become U+FFFD, and comments never hold "--".
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quiverbed {

class SVGSerializer {
public:
    enum class Namespace { html, svg, mathML };

    struct Attribute {
        std::string name;  // qualified: "viewBox", "xlink:href", "xml:lang", "xmlns", "xmlns:xlink"
        std::string value;
    };

    // The first element started is the root: it declares the SVG namespace whatever `elementNamespace` says.
    void startElement(std::string_view name, Namespace elementNamespace, std::span<const Attribute> attributes);
    void endElement();
    void text(std::string_view text);
    void comment(std::string_view text);

    // Ends every element still open and returns the markup.
    std::string finish();

private:
    struct OpenElement {
        std::string name;
        Namespace elementNamespace;
    };

    void closeStartTag();
    void writeAttribute(std::string_view name, std::string_view value);

    std::string out_;
    std::vector<OpenElement> open_;
    std::unordered_set<std::string> attributeNames_;  // of the start tag being written
    bool startTagOpen_ = false;
    bool rootStarted_ = false;
    std::size_t xlinkDeclarationAt_ = 0;
    bool rootDeclaresXLink_ = false;
    bool usesXLink_ = false;
};

}  // namespace quiverbed
