// A node of the flat, pre-order list a parsed document holds, and the attributes it views.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/ChildPath.h"
#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/HTMLAttribute.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

// One attribute of a parsed element. The texts belong to the element's document.
struct ParsedAttribute {
    std::string_view name;
    std::string_view value;  // character references decoded; empty for an attribute written without a value

    explicit operator HTMLAttribute() const { return {std::string(name), std::string(value)}; }
    bool operator==(const ParsedAttribute&) const = default;
};

// Owned copies, for records that outlive the document.
std::vector<HTMLAttribute> ownedAttributes(std::span<const ParsedAttribute> attributes);

// A node of the parsed list. Its texts are views into its document's storage (or, for a hand-made list, into
// whatever its maker keeps alive), so a node is only read while its document lives.
struct ParsedNode {
    QUIVERBED_NESTED_ENUM_OF(Kind, std::uint8_t, document, element, text, data, other)

    std::string_view id;  // "n" + pre-order index; "n0" is the document node
    std::optional<std::string_view> parentID;
    // Shares its parent's steps; a parser's list lends them from its storage, so a copy is what outlives it.
    // The kind takes the path's padding.
    [[no_unique_address]] ChildPath childPath;
    Kind kind = Kind::other;
    std::string_view name;  // lower-case tag name for HTML elements; "#document", "#text", "#data", "#comment"...
    std::span<const ParsedAttribute> attributes;
    std::optional<std::string_view> value;  // text nodes: the text as parsed; data nodes: the raw data
    std::optional<std::string_view> serializedSVG;  // outermost svg elements only: their XML markup

    EvidenceReference evidence() const { return EvidenceReference::dom(id, childPath); }

    // The value of the first attribute whose name matches regardless of case (full Unicode lower-casing).
    std::optional<std::string_view> attributeValue(std::string_view attributeName) const;

    // True for an element whose lower-cased name is `lowercaseName`.
    bool isElement(std::string_view lowercaseName) const;

    // Attributes compare by their texts.
    bool operator==(const ParsedNode& other) const;
};

// The nodes in order without the descendants of template elements; the templates themselves stay.
// Relies on parents preceding their children.
std::vector<const ParsedNode*> nodesOutsideTemplates(const std::vector<ParsedNode>& nodes);

}  // namespace quiverbed
