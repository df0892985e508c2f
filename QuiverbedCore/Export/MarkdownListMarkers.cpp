/*
 * Works out how the items of an ordered list are numbered and whether a Markdown reader can take
 * those numbers as markers. orderedListMarkers counts through the items first and writes markers
 * only afterwards, because one number that is negative or too large turns the whole list into
 * bullets. listMarker answers for a single item by gathering its siblings and running the same
 * count, so both agree for a list given the same items.
 */
#include "QuiverbedCore/Export/MarkdownListMarkers.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>

#include "QuiverbedCore/Export/MarkdownEscaping.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed::SnapshotExporter {
namespace {

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated towards the negative side, which holds one more value than the positive one.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Rejects a digit before the multiplication could overflow. Division rounds towards zero,
        // so after -922337203685477580 an 8 still fits and a 9 does not.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart in 64 bits.
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

// The first of several attributes of one name wins; a present but empty one still counts, as
// "reversed" needs.
std::optional<std::string_view> firstAttribute(const ContentBlock& block, std::string_view lowercaseName) {
    for (const auto& attribute : block.attributes) {
        if (equalsASCIICaseInsensitive(attribute.name, lowercaseName)) return std::string_view(attribute.value);
    }
    return std::nullopt;
}

}  // namespace

bool isOrderedList(const ContentBlock& block) {
    const auto* list = std::get_if<ContentBlock::Kind::List>(&block.kind.value);
    return list && list->ordered;
}

std::vector<ItemMarker> orderedListMarkers(const ContentBlock& list, const std::vector<const ContentBlock*>& items) {
    const bool reversed = firstAttribute(list, "reversed").has_value();
    // Three items count 3, 2, 1 when reversed.
    std::int64_t counter = reversed ? static_cast<std::int64_t>(items.size()) : 1;
    if (auto start = firstAttribute(list, "start")) {
        if (auto parsed = parseDecimalInteger(*start)) counter = *parsed;
    }
    std::vector<std::optional<std::int64_t>> numbers;
    numbers.reserve(items.size());
    bool outOfRange = false;
    bool bulleted = false;
    for (const ContentBlock* item : items) {
        if (outOfRange) {
            numbers.emplace_back();
            continue;
        }
        if (auto value = firstAttribute(*item, "value")) {
            // A value resets the count for the items after it too: values none, 10, none give 1,
            // 10, 11. One that does not parse is passed over.
            if (auto parsed = parseDecimalInteger(*value)) counter = *parsed;
        }
        // Recorded before the step, so the item at the very limit keeps its number.
        numbers.emplace_back(counter);
        bulleted = bulleted || counter < 0 || counter > kMaximumListMarkerNumber;
        if (reversed) {
            if (counter == std::numeric_limits<std::int64_t>::min())
                outOfRange = true;
            else
                --counter;
        } else {
            if (counter == std::numeric_limits<std::int64_t>::max())
                outOfRange = true;
            else
                ++counter;
        }
    }
    std::vector<ItemMarker> markers;
    markers.reserve(items.size());
    for (const auto& number : numbers) {
        // A missing number can occur only after one at a 64-bit limit, so the list is bulleted by
        // then.
        if (!number) {
            markers.push_back({"-", ""});
        } else if (bulleted) {
            markers.push_back({"-", escapeMarkdown(std::to_string(*number) + ".")});
        } else {
            markers.push_back({std::to_string(*number) + ".", ""});
        }
    }
    return markers;
}

std::string listMarker(const ContentBlock& item, const std::vector<ContentBlock>& blocks) {
    if (!item.parentID) return "-";
    auto list = std::find_if(blocks.begin(), blocks.end(),
                             [&](const ContentBlock& block) { return block.id == *item.parentID; });
    if (list == blocks.end() || !isOrderedList(*list)) return "-";
    // Position in blocks is the order of the items; only direct children that are list items
    // count.
    std::vector<const ContentBlock*> items;
    for (const auto& block : blocks) {
        if (block.parentID == list->id && std::holds_alternative<ContentBlock::Kind::ListItem>(block.kind.value)) {
            items.push_back(&block);
        }
    }
    const auto markers = orderedListMarkers(*list, items);
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k]->id == item.id) return markers[k].marker;
    }
    return "-";
}

}  // namespace quiverbed::SnapshotExporter
