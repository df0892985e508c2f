#include "QuiverbedCore/Extract/TextLookup.h"

#include <algorithm>

namespace quiverbed {

TextLookup::TextLookup(const ParsedDocument& document, const ElementNames& names)
    : document_(document), names_(names) {}

std::span<const TextLookup::Position> TextLookup::textsBelow(Position position) const {
    if (!textPositions_) {
        auto& texts = textPositions_.emplace();
        for (Position at : document_.positions.outsideTemplates()) {
            if (names_.kind(at) == ParsedNode::Kind::text) texts.push_back(at);
        }
    }
    const auto first = firstAtOrAfter(*textPositions_, position + 1);
    const auto last = firstAtOrAfter(*textPositions_, document_.positions.subtreeEnd(position));
    return {first, last};
}

std::optional<std::string> TextLookup::textContent(Position position, std::size_t limit) const {
    const ParsedNode& node = document_.nodes[position];
    if (node.kind == ParsedNode::Kind::text) {
        if (node.value && node.value->size() > limit) return std::nullopt;
        return std::string(node.value.value_or(""));
    }
    std::string text;
    const auto append = [&](Position below) {
        const auto& value = document_.nodes[below].value;
        if (!value) return true;
        if (value->size() > limit - text.size()) return false;
        text += *value;
        return true;
    };
    // Most elements asked for (links, captions, labels) hold a few nodes, which are read in place rather than
    // listing every text of the page; a large subtree goes through the list, so that nested elements asked
    // for one by one do not read each other's elements again.
    const auto& positions = document_.positions;
    const Position end = positions.subtreeEnd(position);
    if (end - position <= kSmallSubtree) {
        for (Position below = position + 1; below < end;) {
            // Template content is stepped over whole: its first node inside is where its subtree starts.
            if (positions.insideTemplate(below)) {
                below = positions.subtreeEnd(below);
                continue;
            }
            if (names_.kind(below) == ParsedNode::Kind::text && !append(below)) return std::nullopt;
            ++below;
        }
        return text;
    }
    for (Position below : textsBelow(position)) {
        if (!append(below)) return std::nullopt;
    }
    return text;
}

TextLookup::Position TextLookup::elementWithHTMLID(std::string_view id) {
    if (!elementByHTMLID_) {
        auto& table = elementByHTMLID_.emplace();
        for (Position position : document_.positions.outsideTemplates()) {
            if (names_.kind(position) != ParsedNode::Kind::element) continue;
            auto htmlID = document_.nodes[position].attributeValue("id");
            if (htmlID && !htmlID->empty()) table.emplace(*htmlID, position);
        }
    }
    auto element = elementByHTMLID_->find(id);
    return element == elementByHTMLID_->end() ? kNone : element->second;
}

std::vector<ParsedNodePositions::Position>::const_iterator firstAtOrAfter(
    const std::vector<ParsedNodePositions::Position>& items, ParsedNodePositions::Position from) {
    return std::lower_bound(items.begin(), items.end(), from);
}

}  // namespace quiverbed
