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

    // Read during the call only.
    struct Attribute {
        std::string_view name;  // qualified: "viewBox", "xlink:href", "xml:lang", "xmlns", "xmlns:xlink"
        std::string_view value;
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
    // Whether the start tag being written has no attribute of this name yet; remembers it.
    bool firstUse(std::string_view attributeName);

    std::string out_;
    std::vector<OpenElement> open_;
    // The names of the start tag being written: a tag's handful are searched in the list; past that many, a
    // hostile tag's thousands go through the set.
    static constexpr std::size_t kListedNames = 16;
    std::vector<std::string> attributeNames_;
    std::unordered_set<std::string> manyAttributeNames_;
    bool startTagOpen_ = false;
    bool rootStarted_ = false;
    std::size_t xlinkDeclarationAt_ = 0;
    bool rootDeclaresXLink_ = false;
    bool usesXLink_ = false;
};

}  // namespace quiverbed
