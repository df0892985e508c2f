/*
 * Turns the gathered order of a page into content items in document order and picks the top-level
 * ones by comparing node positions. placedItems filters the images first, cuts the blocks at the
 * images that are left, and merges both by position. An item carries two positions: the one it is
 * sorted by, often that of its first run, and its element's place, which topLevelItems later uses
 * to see what lies inside a table. Items without a node have the largest position and so end up
 * last.
 */
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"

#include <algorithm>

#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/BlockSplits.h"
#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/FindText.h"
#include "Quiverleaf/Model/Presentation/TopLevelRule.h"

namespace quiverleaf {

using namespace BlockSplits;

namespace {

// Where an item goes: its node's place in document order, then the order it was produced in, which is also its
// index among the produced items (so the items themselves never move while sorting).
struct PositionedItem {
    std::int64_t position;
    std::size_t sequence;
};

// The runs are joined without a separator, so a query can match a word that is broken across two
// runs.
std::string joinedText(const std::vector<InlineRun>& runs) {
    std::string text;
    for (const auto& run : runs) text += run.text;
    return text;
}

// The space keeps the description's last word and the caption's first from reading as one word in
// a search.
std::string imageSearchText(const ImageOccurrence& image) {
    return readerDescription(image.alt) + " " + (image.caption ? **image.caption : std::string());
}

}  // namespace

ReaderItemPlace ReaderItemPlace::of(const EvidenceReference& evidence, bool table,
                                    const quiverbed::ParsedNodePositions& positions) {
    auto dom = domReference(evidence);
    const auto found = dom ? positions.position(dom->nodeID) : quiverbed::ParsedNodePositions::kNone;
    if (found == quiverbed::ParsedNodePositions::kNone) return {ReaderContentOrder::kNoPosition, ReaderContentOrder::kNoPosition, table};
    return {static_cast<std::int64_t>(found), static_cast<std::int64_t>(positions.subtreeEnd(found)), table};
}

bool ReaderItemPlace::placed() const { return position != ReaderContentOrder::kNoPosition; }

// A place at 4 with its subtree end at 9 encloses positions 5 to 8, but neither 4 itself nor 9. An
// unplaced item holds the largest integer in both fields, so it encloses nothing and nothing
// encloses it.
bool ReaderItemPlace::strictlyEncloses(const ReaderItemPlace& other) const {
    return position < other.position && other.position < subtreeEnd;
}

std::vector<ReaderPlacedItem> ReaderPresentation::placedItems(const ReaderContentOrder& order, bool mainOnly,
                                                              const std::string& query) {
    const FindText findText(query);

    // Images first: their positions are where blocks split.
    std::vector<const ReaderContentOrder::ImageEntry*> images;
    // An image filtered out here doesn't split blocks either, as the cuts below use the positions
    // of the remaining images.
    for (const auto& entry : order.images) {
        if (mainOnly && !entry.inMainContent) continue;
        if (!findText.empty() && !findText.matches(imageSearchText(*entry.image))) continue;
        images.push_back(&entry);
    }
    std::stable_sort(images.begin(), images.end(), [](const auto* a, const auto* b) { return a->position < b->position; });
    std::vector<std::int64_t> imagePositions;
    imagePositions.reserve(images.size());
    for (const auto* entry : images) imagePositions.push_back(entry->position);

    std::vector<PositionedItem> positioned;
    std::vector<ReaderPlacedItem> produced;
    positioned.reserve(order.blocks.size() + images.size());
    produced.reserve(order.blocks.size() + images.size());
    // The index is read before the item is added, so the order of these two pushes matters:
    // sequence must be the slot the item is about to take.
    auto produce = [&](std::int64_t at, ReaderContentItem item, const ReaderItemPlace& place) {
        positioned.push_back({at, produced.size()});
        produced.push_back({std::move(item), place});
    };
    for (const auto& entry : order.blocks) {
        if (mainOnly && !entry.inMainContent) continue;
        const ReaderItemPlace place{entry.position, entry.subtreeEnd, entry.kind.table};
        const auto& runPositions = entry.runPositions;
        // A block without runs has no text to match, so it is left out whenever there is a query.
        if (runPositions.empty()) {
            if (query.empty() && entry.kind.showsWithoutText) {
                produce(entry.position, {ReaderContentItem::Block{entry.block, 0}}, place);
            }
            continue;
        }
        if (entry.textIsBlank && entry.kind.other) continue;
        // The query is tried on the whole block, so once it matches, pieces that don't contain the
        // words themselves are kept as well.
        if (!findText.empty() && !findText.matches(joinedText(entry.block->runs))) continue;

        // Most blocks have no image among their runs and show text: one piece, the whole block.
        if (entry.anyRunShowsText && !imageBetween(imagePositions, entry.lowestRunPosition, entry.highestRunPosition)) {
            // The item sorts by its first run rather than by its element. With the element at 10,
            // an image at 11 and the first run at 12, the image comes before the block.
            produce(runPositions.front(), {ReaderContentItem::Block{entry.block, 0}}, place);
            continue;
        }

        const ContentBlock& block = *entry.block;
        std::vector<RunRange> kept;
        for (const auto& [begin, end] : pieceRanges(runPositions, imagePositions)) {
            // Preformatted text keeps its pieces whether or not their runs show text; other kinds
            // drop a piece in which no run does.
            if (entry.kind.preformatted ||
                std::any_of(entry.runShowsText.begin() + static_cast<std::ptrdiff_t>(begin),
                            entry.runShowsText.begin() + static_cast<std::ptrdiff_t>(end),
                            [](bool shows) { return shows; })) {
                kept.emplace_back(begin, end);
            }
        }
        // Nothing visible is left, so a kind that shows without text becomes one item with no
        // runs, placed at the element itself.
        if (kept.empty()) {
            if (entry.kind.showsWithoutText) {
                produce(entry.position, ReaderContentItem::block(withRuns(block, {}), 0), place);
            }
            continue;
        }
        // One piece spanning all runs is the whole block, so the entry's block is shared and no
        // cut copy is needed.
        if (kept.size() == 1 && kept.front().first == 0 && kept.front().second == block.runs.size()) {
            produce(runPositions.front(), {ReaderContentItem::Block{entry.block, 0}}, place);
            continue;
        }
        // Segments count kept pieces, not ranges: if the middle one of three ranges was dropped,
        // the others get 0 and 1. Segment 0 keeps the block's plain id.
        std::int64_t segment = 0;
        for (const auto& range : kept) {
            produce(runPositions[range.first], {ReaderContentItem::Block{entry.piece(range), segment++}}, place);
        }
    }
    // Everything from this index on is an image. It is kept as a number because later pushes may
    // move the vector's storage and make an iterator invalid.
    const auto blockItems = static_cast<std::ptrdiff_t>(positioned.size());
    for (const auto* entry : images) {
        produce(entry->position, {ReaderContentItem::Image{entry->image}},
                {entry->position, entry->subtreeEnd, false});
    }

    // Blocks were produced in snapshot order, which is nearly always document order, and images sorted: sorting
    // the blocks where needed and merging gives the order of position, then sequence, without a full sort. Both
    // sorts keep the sequence order of equal positions.
    auto byPosition = [](const PositionedItem& a, const PositionedItem& b) { return a.position < b.position; };
    const auto firstImage = positioned.begin() + blockItems;
    if (!std::is_sorted(positioned.begin(), firstImage, byPosition)) {
        std::stable_sort(positioned.begin(), firstImage, byPosition);
    }
    // The merge takes from the first half on equal positions, so a block precedes an image there.
    // Blocks at 3 and 7 and an image at 5 come out as 3, 5, 7.
    std::inplace_merge(positioned.begin(), firstImage, positioned.end(), byPosition);
    std::vector<ReaderPlacedItem> result;
    result.reserve(positioned.size());
    // A sequence number occurs once in positioned, so no item is moved from twice.
    for (const auto& entry : positioned) result.push_back(std::move(produced[entry.sequence]));
    return result;
}

std::vector<ReaderContentItem> ReaderPresentation::topLevelItems(const std::vector<ReaderPlacedItem>& items) {
    std::vector<TopLevelRule::Candidate<ReaderItemPlace>> candidates;
    candidates.reserve(items.size());
    for (const auto& entry : items) {
        // The candidates point into items, which therefore must stay unchanged until the rule has
        // run. An item without a place is passed as null.
        candidates.push_back({entry.place.placed() ? &entry.place : nullptr, entry.place.table, entry.item.segment()});
    }
    const auto kept = TopLevelRule::keptAtTopLevel(
        candidates, [](const ReaderItemPlace& a, const ReaderItemPlace& b) { return a.position < b.position; },
        [](const ReaderItemPlace& outer, const ReaderItemPlace& inner) { return outer.strictlyEncloses(inner); });
    return TopLevelRule::keptItems(items, kept, [](const ReaderPlacedItem& entry) { return entry.item; });
}

}  // namespace quiverleaf
