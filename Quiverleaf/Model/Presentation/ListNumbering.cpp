/*
 * Works out the marker text of list items from the attributes of the list and its items.
 * listMarker finds an item's parent list and siblings in the snapshot, then has orderedListMarkers
 * count from the list's first item up to the one asked for, because a value attribute on an
 * earlier item shifts the numbers after it. Whatever isn't an item of an ordered list gets the
 * bullet.
 */
#include "Quiverleaf/Model/Presentation/ListNumbering.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf {

using quiverbed::ContentBlock;
using quiverbed::HTMLAttribute;
using quiverbed::PageSnapshot;

namespace {

// The attribute's name is lowercased but the name passed in is not, so callers must pass it in
// lowercase. The first match wins.
const HTMLAttribute* attributeNamed(const ContentBlock& block, std::string_view lowercaseName) {
    for (const auto& attribute : block.attributes) {
        if (quiverbed::toLowercase(attribute.name) == lowercaseName) return &attribute;
    }
    return nullptr;
}

// A signed 64-bit decimal: an optional sign and digits only, after trimming; anything else counts as absent.
std::optional<std::int64_t> integerAttribute(const ContentBlock& block, std::string_view lowercaseName) {
    const HTMLAttribute* attribute = attributeNamed(block, lowercaseName);
    if (!attribute) return std::nullopt;
    std::string_view text = quiverbed::trimUnicodeWhiteSpace(attribute->value);
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // A lone sign or an empty value leaves no digits and ends here, which also means text.front()
    // below has a character to read.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars reads a minus sign but not a plus sign.
    std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

namespace ListNumbering {

bool isListItem(const ContentBlock& block) {
    return std::holds_alternative<ContentBlock::Kind::ListItem>(block.kind.value);
}

bool isOrderedList(const ContentBlock& block) {
    auto list = std::get_if<ContentBlock::Kind::List>(&block.kind.value);
    return list && list->ordered;
}

std::vector<std::string> orderedListMarkers(const ContentBlock& list, std::size_t itemCount,
                                            const std::vector<const ContentBlock*>& items) {
    std::vector<std::string> markers(items.size(), std::string(kBullet));
    const bool reversed = attributeNamed(list, "reversed") != nullptr;
    const std::int64_t step = reversed ? -1 : 1;
    // A reversed list of three items without a start attribute counts 3, 2, 1.
    std::int64_t n = integerAttribute(list, "start").value_or(reversed ? static_cast<std::int64_t>(itemCount) : 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A value attribute restarts the count: with 10 on the second of three items, the markers
        // are 1., 10. and 11.
        const std::int64_t v = integerAttribute(*items[i], "value").value_or(n);
        markers[i] = std::to_string(v) + ".";
        // The marker is written before the step, so an item numbered 9223372036854775807 still
        // shows its number and those after it keep the bullet.
        if (__builtin_add_overflow(v, step, &n)) break;
    }
    return markers;
}

}  // namespace ListNumbering

namespace ReaderPresentation {

using namespace ListNumbering;

std::string listMarker(const ContentBlock& item, const PageSnapshot& snapshot) {
    if (!isListItem(item) || !item.parentID) return std::string(kBullet);
    auto parent = std::find_if(snapshot.blocks.begin(), snapshot.blocks.end(),
                               [&](const ContentBlock& block) { return block.id == *item.parentID; });
    if (parent == snapshot.blocks.end() || !isOrderedList(*parent)) return std::string(kBullet);
    std::vector<const ContentBlock*> siblings;
    for (const auto& block : snapshot.blocks) {
        if (block.parentID == parent->id && isListItem(block)) siblings.push_back(&block);
    }
    auto place = std::find_if(siblings.begin(), siblings.end(),
                              [&](const ContentBlock* sibling) { return sibling->id == item.id; });
    if (place == siblings.end()) return std::string(kBullet);
    // The list ends at the item, so its marker is the last one, but the count passed on is that of
    // all siblings: the second item of a reversed list of three must start from 3 to get 2.
    const std::vector<const ContentBlock*> upToItem(siblings.begin(), place + 1);
    return orderedListMarkers(*parent, siblings.size(), upToItem).back();
}

}  // namespace ReaderPresentation

}  // namespace quiverleaf
