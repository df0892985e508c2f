/*
 * Pairs a list item that has no runs of its own with the block whose text opens its line, and
 * tells whether another block stands below that line. listItemLines climbs from a block with text
 * to its nearest list item, and the first such block settles that item's case for good. The result
 * holds the pairing in both directions; its listItems side has the shape standsInListItem takes as
 * lineOpeners, so the pairing is worked out first. Both climbs follow parent ids and are bounded
 * by a step count.
 */
#include "Quiverleaf/Model/Presentation/ListItemLines.h"

#include <algorithm>
#include <unordered_set>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/ListNumbering.h"

namespace quiverleaf {

using quiverbed::ContentBlock;
using Kind = ContentBlock::Kind;

namespace {

// A block without runs is blank too, since all_of holds for an empty range, so an empty wrapper
// never settles an item.
bool blank(const ContentBlock& block) {
    return std::all_of(block.runs.begin(), block.runs.end(),
                       [](const auto& run) { return quiverbed::trimUnicodeWhiteSpace(run.text).empty(); });
}

// A block drawn as a line of text, not a frame around other blocks.
bool opensLine(const ContentBlock& block) {
    return std::holds_alternative<Kind::Paragraph>(block.kind.value) ||
           std::holds_alternative<Kind::Other>(block.kind.value) ||
           std::holds_alternative<Kind::Heading>(block.kind.value) ||
           std::holds_alternative<Kind::Preformatted>(block.kind.value) ||
           std::holds_alternative<Kind::Landmark>(block.kind.value);
}

// Blocks drawn around the blocks inside them, on rows or in a grid of their own.
bool frames(const ContentBlock& block) {
    return std::holds_alternative<Kind::List>(block.kind.value) ||
           std::holds_alternative<Kind::Quotation>(block.kind.value) ||
           std::holds_alternative<Kind::Table>(block.kind.value) ||
           std::holds_alternative<Kind::TableRow>(block.kind.value) ||
           std::holds_alternative<Kind::TableCell>(block.kind.value);
}

bool listOrTable(const ContentBlock& block) {
    return std::holds_alternative<Kind::List>(block.kind.value) ||
           std::holds_alternative<Kind::ListItem>(block.kind.value) ||
           std::holds_alternative<Kind::Table>(block.kind.value) ||
           std::holds_alternative<Kind::TableRow>(block.kind.value) ||
           std::holds_alternative<Kind::TableCell>(block.kind.value);
}

}  // namespace

bool ReaderPresentation::standsInListItem(const ContentBlock& block, const BlockWithID& blockWithID,
                                          const std::unordered_map<std::string, std::string>& lineOpeners,
                                          std::size_t maximumSteps) {
    // The block that opens the item's line stands beside the marker already.
    if (listOrTable(block) || lineOpeners.contains(block.id)) return false;
    const ContentBlock* current = &block;
    for (std::size_t steps = 0; current->parentID && steps < maximumSteps; ++steps) {
        current = blockWithID(*current->parentID);
        if (!current) return false;
        // This test comes before listOrTable, which is also true of a list item and would turn the
        // answer into false.
        if (ListNumbering::isListItem(*current)) return true;
        if (listOrTable(*current)) return false;
    }
    return false;
}

ListItemLines ReaderPresentation::listItemLines(const std::vector<ContentBlock>& blocks,
                                                const BlocksByID& blocksByID) {
    ListItemLines lines;
    std::unordered_set<std::string_view> decided;
    for (const auto& block : blocks) {
        if (blank(block)) continue;
        const ContentBlock* item = nullptr;
        bool direct = true;
        const ContentBlock* current = &block;
        // Parent ids form a tree; a damaged one must not keep the walk going for ever.
        for (std::size_t steps = 0; current->parentID && steps < blocks.size(); ++steps) {
            const auto parent = blocksByID.find(*current->parentID);
            if (parent == blocksByID.end()) break;
            current = parent->second;
            if (ListNumbering::isListItem(*current)) {
                item = current;
                break;
            }
            // The climb goes on past a frame, as the item must still be found and marked as
            // decided.
            if (frames(*current)) direct = false;
        }
        // The insert comes before the checks below, so the first block with text uses up the
        // item's one chance even when it is refused. In an item holding a table and then a
        // paragraph, a cell's text marks the item as decided with direct false; the paragraph then
        // fails the insert and the item keeps its own row.
        if (!item || !item->runs.empty() || !decided.insert(item->id).second) continue;
        if (!item->visibilityHints.empty() || !direct || !opensLine(block)) continue;
        lines.textBlocks.emplace(item->id, block.id);
        lines.listItems.emplace(block.id, item->id);
    }
    return lines;
}

}  // namespace quiverleaf
