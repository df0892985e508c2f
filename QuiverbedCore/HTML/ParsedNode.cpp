#include "QuiverbedCore/HTML/ParsedNode.h"

#include <algorithm>
#include <unordered_set>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

char asciiLowercase(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// Equal after full Unicode lower-casing. Names are nearly always ASCII, which folds A-Z alone, so the bytes are
// compared in one pass and only a byte outside ASCII sends both texts through the full lower-casing.
bool equalLowercased(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y && x < 0x80) continue;
        if ((x | y) >= 0x80) return toLowercase(a) == toLowercase(b);
        // An ASCII letter lower-cases to the same ASCII letter whatever follows it.
        if (asciiLowercase(x) != asciiLowercase(y)) return false;
    }
    // Past an ASCII prefix of the shorter text, the longer one's rest lower-cases to something, never nothing.
    return a.size() == b.size();
}

}  // namespace

std::vector<HTMLAttribute> ownedAttributes(std::span<const ParsedAttribute> attributes) {
    std::vector<HTMLAttribute> owned;
    owned.reserve(attributes.size());
    for (const auto& attribute : attributes) owned.push_back(HTMLAttribute(attribute));
    return owned;
}

bool ParsedNode::operator==(const ParsedNode& other) const {
    return id == other.id && parentID == other.parentID && childPath == other.childPath && kind == other.kind &&
           name == other.name && std::ranges::equal(attributes, other.attributes) && value == other.value &&
           serializedSVG == other.serializedSVG;
}

std::optional<std::string_view> ParsedNode::attributeValue(std::string_view attributeName) const {
    for (const auto& attribute : attributes) {
        if (equalLowercased(attribute.name, attributeName)) return attribute.value;
    }
    return std::nullopt;
}

bool ParsedNode::isElement(std::string_view lowercaseName) const {
    return kind == Kind::element && equalLowercased(name, lowercaseName);
}

std::vector<const ParsedNode*> nodesOutsideTemplates(const std::vector<ParsedNode>& nodes) {
    std::vector<const ParsedNode*> kept;
    kept.reserve(nodes.size());
    std::unordered_set<std::string_view> excluded;
    for (const auto& node : nodes) {
        if (node.parentID && excluded.contains(*node.parentID)) {
            excluded.insert(node.id);
            continue;
        }
        kept.push_back(&node);
        if (node.isElement("template")) excluded.insert(node.id);
    }
    return kept;
}

}  // namespace quiverbed
