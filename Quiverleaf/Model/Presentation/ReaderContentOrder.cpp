/*
 * Gathers once, from a snapshot and its parsed document, what building the content items needs:
 * node positions of blocks, runs and images, which runs show text, what belongs to the main
 * content, and pieces cut at the images. Both constructors run gather and differ in how entries
 * come to own their blocks and images. The lookups for main content, line breaks, image positions
 * and list-item lines are filled before the loop over the blocks, which reads them. Without a
 * document nothing has a position and no image counts as main content.
 */
#include "Quiverleaf/Model/Presentation/ReaderContentOrder.h"

#include <algorithm>
#include <optional>

#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/DocumentNodes.h"
#include "Quiverleaf/Model/Presentation/InlineText.h"
#include "Quiverleaf/Model/Presentation/ListItemLines.h"

namespace quiverleaf {

using quiverbed::ParsedNode;
using namespace BlockSplits;

namespace {

// Blocks of these kinds stay visible without text, so their structure (a list item's marker, a table) shows.
bool showsWithoutText(const ContentBlock::Kind& kind) {
    return !std::holds_alternative<ContentBlock::Kind::Paragraph>(kind.value) &&
           !std::holds_alternative<ContentBlock::Kind::Preformatted>(kind.value) &&
           !std::holds_alternative<ContentBlock::Kind::Other>(kind.value);
}

}  // namespace

// The ready pieces were cut at all images of the page. If a filter has dropped some, the ranges
// can differ and the piece is built on request: for runs at 4, 6 and 10 and images at 5 and 9,
// leaving out the second image asks for runs 1 and 2 together, which was not made before.
std::shared_ptr<const ContentBlock> ReaderContentOrder::BlockEntry::piece(const RunRange& range) const {
    for (const auto& made : pieces) {
        if (made.begin == range.first && made.end == range.second) return made.block;
    }
    return pieceOf(*block, range);
}

template <typename ShareBlock, typename ShareImage>
void ReaderContentOrder::gather(const PageSnapshot& snapshot, const ParsedDocument* document, ShareBlock shareBlock,
                                ShareImage shareImage, const std::stop_token& stop) {
    quiverbed::PeriodicStopCheck stopCheck(stop);
    // Without main content in the snapshot this set stays empty, and no block or image is marked
    // as part of it.
    IDSet mainBlockIDs;
    if (snapshot.mainContent) {
        mainBlockIDs.insert(snapshot.mainContent->blockIDs.begin(), snapshot.mainContent->blockIDs.end());
    }
    // Images have no entry among the main block ids, so they are matched later through the nodes
    // of those blocks.
    IDSet mainNodeIDs;
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        if (!mainBlockIDs.contains(block.id)) continue;
        if (auto dom = domReference(block.evidence)) mainNodeIDs.insert(dom->nodeID);
    }
    IDSet lineBreakNodeIDs;
    // Empty without a document. The position lambda checks it first and then gives kNoPosition,
    // which in turn keeps subtreeEnd from reading the null document.
    std::optional<DocumentNodes> nodes;
    if (document) {
        nodes.emplace(*document);
        for (const auto& node : document->nodes) {
            stopCheck.step();
            if (node.name == "br") lineBreakNodeIDs.emplace(node.id);
        }
    }
    auto position = [&](const EvidenceReference& evidence) -> std::int64_t {
        auto dom = domReference(evidence);
        if (!nodes || !dom) return ReaderContentOrder::kNoPosition;
        auto found = nodes->position(dom->nodeID);
        return found ? static_cast<std::int64_t>(*found) : ReaderContentOrder::kNoPosition;
    };
    auto subtreeEnd = [&](std::int64_t position) {
        // kNoPosition is no node's place and must not be looked up; it is handed on, so both ends
        // of an unplaced item are equal.
        if (position == ReaderContentOrder::kNoPosition) return ReaderContentOrder::kNoPosition;
        return static_cast<std::int64_t>(
            document->positions.subtreeEnd(static_cast<quiverbed::ParsedNodePositions::Position>(position)));
    };

    std::vector<std::int64_t> imagePositions;
    imagePositions.reserve(snapshot.images.size());
    for (const auto& image : snapshot.images) imagePositions.push_back(position(image.evidence));
    // Snapshot order need not be document order, so the positions are sorted before blocks are cut
    // by them. Images without a node go to the end.
    std::sort(imagePositions.begin(), imagePositions.end());

    BlocksByID blocksByID;
    // try_emplace keeps the first block of a repeated id, as listItemLines expects. The keys are
    // views of the snapshot's own strings, so they hold for as long as it does.
    for (const auto& block : snapshot.blocks) blocksByID.try_emplace(block.id, &block);
    const auto lines = ReaderPresentation::listItemLines(snapshot.blocks, blocksByID);

    blocks.reserve(snapshot.blocks.size());
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        const std::int64_t at = position(block.evidence);
        // The lowest position starts at the largest value and the highest at the smallest, so the
        // first run replaces both. A block without runs keeps them crossed, which spans nothing,
        // and its textIsBlank is true.
        BlockEntry entry{
            .block = shareBlock(block),
            .position = at,
            .subtreeEnd = subtreeEnd(at),
            .kind = {.table = std::holds_alternative<ContentBlock::Kind::Table>(block.kind.value),
                     .other = std::holds_alternative<ContentBlock::Kind::Other>(block.kind.value),
                     .preformatted = std::holds_alternative<ContentBlock::Kind::Preformatted>(block.kind.value),
                     // A list item whose line its first text opens shows nothing on a row of its own.
                     .showsWithoutText = showsWithoutText(block.kind) && !lines.textBlocks.contains(block.id)},
            .runPositions = {},
            .runShowsText = {},
            .lowestRunPosition = ReaderContentOrder::kNoPosition,
            .highestRunPosition = std::numeric_limits<std::int64_t>::min(),
            .anyRunShowsText = false,
            .textIsBlank = std::all_of(block.runs.begin(), block.runs.end(),
                                       [](const InlineRun& run) { return quiverbed::isBlank(run.text); }),
            .inMainContent = mainBlockIDs.contains(block.id),
            .pieces = {}};
        entry.runPositions.reserve(block.runs.size());
        entry.runShowsText.reserve(block.runs.size());
        for (const auto& run : block.runs) {
            const std::int64_t runPosition = position(run.evidence);
            entry.runPositions.push_back(runPosition);
            // Runs need not come in document order, so both bounds are tracked: runs at 12, 9 and
            // 15 give 9 and 15.
            entry.lowestRunPosition = std::min(entry.lowestRunPosition, runPosition);
            entry.highestRunPosition = std::max(entry.highestRunPosition, runPosition);
            const bool showsText = ReaderPresentation::runShowsText(run, lineBreakNodeIDs);
            entry.runShowsText.push_back(showsText);
            entry.anyRunShowsText = entry.anyRunShowsText || showsText;
        }
        // Pieces are made ahead for blocks that an image interrupts; the others keep the list
        // empty. Ranges that show no text are included, as placedItems decides which to keep.
        if (imageBetween(imagePositions, entry.lowestRunPosition, entry.highestRunPosition)) {
            for (const auto& range : pieceRanges(entry.runPositions, imagePositions)) {
                entry.pieces.push_back({range.first, range.second, pieceOf(block, range)});
            }
        }
        blocks.push_back(std::move(entry));
    }

    // An image is in the main content when its node or an ancestor is the element of a main-content block.
    auto insideMainContent = [&](const ImageOccurrence& image) {
        auto dom = domReference(image.evidence);
        if (!nodes || !dom) return false;
        return nodes->selfOrAncestor(document->positions.position(dom->nodeID),
                                     [&](const ParsedNode& node) { return mainNodeIDs.contains(std::string(node.id)); });
    };
    images.reserve(snapshot.images.size());
    for (const auto& image : snapshot.images) {
        stopCheck.step();
        // Images stay in snapshot order here; placedItems sorts them by this position.
        const std::int64_t at = position(image.evidence);
        images.push_back({shareImage(image), at, subtreeEnd(at), insideMainContent(image)});
    }
}

ReaderContentOrder::ReaderContentOrder(std::shared_ptr<const PageSnapshot> snapshot, const ParsedDocument* document,
                                       const std::stop_token& stop) {
    // These pointers refer to a block or image inside the snapshot but share ownership of the
    // whole snapshot. Nothing is copied, and the snapshot lives as long as any entry or item made
    // from it. The snapshot pointer must not be null.
    gather(
        *snapshot, document,
        [&](const ContentBlock& block) { return std::shared_ptr<const ContentBlock>(snapshot, &block); },
        [&](const ImageOccurrence& image) { return std::shared_ptr<const ImageOccurrence>(snapshot, &image); }, stop);
}

ReaderContentOrder::ReaderContentOrder(const PageSnapshot& snapshot, const ParsedDocument* document) {
    // A plain reference gives no ownership to share, so blocks and images are copied and may
    // outlive the caller's snapshot. The empty stop token can never ask for a stop.
    gather(
        snapshot, document, [](const ContentBlock& block) { return std::make_shared<const ContentBlock>(block); },
        [](const ImageOccurrence& image) { return std::make_shared<const ImageOccurrence>(image); }, {});
}

}  // namespace quiverleaf
