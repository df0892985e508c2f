// The gumbo parse tree of one document, built defensively, and the names and texts read from its nodes.
// Only the HTML parser adapter includes this header: nothing else in the core sees gumbo.
#pragma once

#include <gumbo.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed {

// Bump allocator that owns every byte gumbo allocates during one parse. Freeing is a no-op and the whole
// tree goes at once, so gumbo's recursive tree destruction never runs.
class GumboArena {
public:
    GumboArena() = default;
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;
    ~GumboArena();

    void* allocate(std::size_t size) noexcept;
    std::size_t bytesReserved() const { return bytesReserved_; }

private:
    std::vector<void*> chunks_;
    std::byte* cursor_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t nextChunkSize_ = 0;
    std::size_t bytesReserved_ = 0;
};

class GumboTree {
public:
    // Parses the text (a leading UTF-8 byte-order mark is skipped). Throws std::system_error when the
    // calling thread's stack is short and a thread to parse on cannot be started.
    explicit GumboTree(std::string_view html);
    GumboTree(const GumboTree&) = delete;
    GumboTree& operator=(const GumboTree&) = delete;

    const GumboNode& document() const { return *output_->document; }

    // The document's children with its doctype (as nullptr) at the place the source wrote it: gumbo keeps
    // the doctype only as fields of the document node.
    std::vector<const GumboNode*> documentChildren() const;

    std::size_t arenaBytes() const { return arena_.bytesReserved(); }

private:
    std::vector<char> buffer_;  // the text, then zero padding that gumbo's look-ahead may read
    std::size_t length_ = 0;
    GumboArena arena_;
    GumboOutput* output_ = nullptr;
};

// An element's or the document's children; empty for every other node.
std::span<const GumboNode* const> gumboChildren(const GumboNode& node);

bool isGumboElement(const GumboNode& node);

// The element's name: lower case for HTML and MathML, the proper camelCase for SVG (clipPath), and the source's
// own tag name, lower-cased, for an element gumbo does not know.
std::string gumboElementName(const GumboElement& element);

// The attribute's qualified name: lower case as gumbo reports it, SVG and MathML names adjusted, and the
// xlink:, xml: and xmlns prefixes gumbo moved into the attribute's namespace put back.
std::string gumboAttributeName(const GumboAttribute& attribute);

// An attribute's value, and the text of a text, whitespace, CDATA or comment node, as valid UTF-8.
std::string gumboAttributeValue(const GumboAttribute& attribute);
std::string gumboNodeText(const GumboNode& node);

// The outer markup of an svg element as namespaced XML.
std::string serializeGumboSVG(const GumboNode& svg);

}  // namespace quiverbed
