#include "QuiverbedCore/HTML/ParsedDocument.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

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

constexpr std::size_t kCharacterBlock = 64 * 1024;
constexpr std::size_t kAttributeBlock = 1024;

}  // namespace

std::string_view ParsedNodeStorage::keep(std::string text) { return texts_.emplace_back(std::move(text)); }

std::string_view ParsedNodeStorage::copy(std::string_view text) {
    if (text.empty()) return {};
    char* characters = this->characters(text.size());
    std::copy(text.begin(), text.end(), characters);
    return {characters, text.size()};
}

std::span<const ParsedAttribute> ParsedNodeStorage::copyAttributes(std::span<const HTMLAttribute> attributes) {
    const std::span<ParsedAttribute> copied = this->attributes(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        copied[i] = {copy(attributes[i].name), copy(attributes[i].value)};
    }
    return copied;
}

char* ParsedNodeStorage::characters(std::size_t count) {
    if (count > charactersLeft_) {
        const std::size_t size = std::max(count, kCharacterBlock);
        nextCharacter_ = characterBlocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
        charactersLeft_ = size;
    }
    char* characters = nextCharacter_;
    nextCharacter_ += count;
    charactersLeft_ -= count;
    return characters;
}

std::span<ParsedAttribute> ParsedNodeStorage::attributes(std::size_t count) {
    if (count == 0) return {};
    if (count > attributesLeft_) {
        const std::size_t size = std::max(count, kAttributeBlock);
        nextAttribute_ = attributeBlocks_.emplace_back(std::make_unique<ParsedAttribute[]>(size)).get();
        attributesLeft_ = size;
    }
    const std::span<ParsedAttribute> attributes(nextAttribute_, count);
    nextAttribute_ += count;
    attributesLeft_ -= count;
    return attributes;
}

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

ParsedDocument::ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                               DocumentURLResolver urlResolver, std::vector<Diagnostic> diagnostics)
    : source(std::move(source)),
      finalURL(std::move(finalURL)),
      nodes(std::move(nodes)),
      positions(this->nodes),
      urlResolver(std::move(urlResolver)),
      diagnostics(std::move(diagnostics)) {}

ParsedDocument::ParsedDocument(Shared<SourceCapture> source, AbsoluteURL finalURL, std::vector<ParsedNode> nodes,
                               ParsedNodePositions positions, DocumentURLResolver urlResolver,
                               std::vector<Diagnostic> diagnostics, std::shared_ptr<const ParsedNodeStorage> storage)
    : source(std::move(source)),
      finalURL(std::move(finalURL)),
      nodes(std::move(nodes)),
      positions(std::move(positions)),
      urlResolver(std::move(urlResolver)),
      diagnostics(std::move(diagnostics)),
      storage(std::move(storage)) {}

std::vector<const ParsedNode*> ParsedDocument::nodesOutsideTemplates() const {
    std::vector<const ParsedNode*> kept;
    kept.reserve(positions.outsideTemplates().size());
    for (auto position : positions.outsideTemplates()) kept.push_back(&nodes[position]);
    return kept;
}

const char* HTMLParserFailure::what() const noexcept {
    switch (error) {
        case HTMLParserError::invalidDocumentURL: return "invalidDocumentURL";
        case HTMLParserError::nodeLimitExceeded: return "nodeLimitExceeded";
        case HTMLParserError::depthLimitExceeded: return "depthLimitExceeded";
        case HTMLParserError::attributeBudgetExceeded: return "attributeBudgetExceeded";
        case HTMLParserError::documentTooLarge: return "documentTooLarge";
    }
    return "HTMLParserError";
}

}  // namespace quiverbed
