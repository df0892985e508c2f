#include "Quiverleaf/Model/Presentation/ReaderContentItems.h"

#include <algorithm>
#include <functional>

#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/BlockSplits.h"
#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/DocumentNodes.h"
#include "Quiverleaf/Model/Presentation/InlineText.h"
#include "Quiverleaf/Model/Presentation/ListItemLines.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"
#include "Quiverleaf/Model/Presentation/TopLevelRule.h"

namespace quiverleaf {

using quiverbed::ChildPath;
using quiverbed::ParsedNode;
using namespace BlockSplits;

std::string ReaderContentItem::id() const {
    if (auto image = asImage()) return image->image().id;
    const Block& part = std::get<Block>(value);
    if (part.segment == 0) return part.block().id;
    return part.block().id + "-part" + std::to_string(part.segment);
}

const EvidenceReference& ReaderContentItem::evidence() const {
    if (auto image = asImage()) return image->image().evidence;
    return std::get<Block>(value).block().evidence;
}

std::int64_t ReaderContentItem::segment() const {
    auto part = asBlock();
    return part ? part->segment : 0;
}

namespace {


// Blocks of these kinds stay visible without text, so their structure (a list item's marker, a table) shows.
bool showsWithoutText(const ContentBlock::Kind& kind) {
    return !std::holds_alternative<ContentBlock::Kind::Paragraph>(kind.value) &&
           !std::holds_alternative<ContentBlock::Kind::Preformatted>(kind.value) &&
           !std::holds_alternative<ContentBlock::Kind::Other>(kind.value);
}

bool isKind(const ContentBlock& block, auto kind) {
    return std::holds_alternative<decltype(kind)>(block.kind.value);
}

bool startsWith(const ChildPath& path, const ChildPath& prefix) { return path.startsWith(prefix); }

}  // namespace

template <typename ShareBlock, typename ShareImage>
void ReaderContentOrder::gather(const PageSnapshot& snapshot, const ParsedDocument* document, ShareBlock shareBlock,
                                ShareImage shareImage, const std::stop_token& stop) {
    quiverbed::PeriodicStopCheck stopCheck(stop);
    IDSet mainBlockIDs;
    if (snapshot.mainContent) {
        mainBlockIDs.insert(snapshot.mainContent->blockIDs.begin(), snapshot.mainContent->blockIDs.end());
    }
    IDSet mainNodeIDs;
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        if (!mainBlockIDs.contains(block.id)) continue;
        if (auto dom = domReference(block.evidence)) mainNodeIDs.insert(dom->nodeID);
    }
    IDSet lineBreakNodeIDs;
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
        if (position == ReaderContentOrder::kNoPosition) return ReaderContentOrder::kNoPosition;
        return static_cast<std::int64_t>(
            document->positions.subtreeEnd(static_cast<quiverbed::ParsedNodePositions::Position>(position)));
    };

    std::vector<std::int64_t> imagePositions;
    imagePositions.reserve(snapshot.images.size());
    for (const auto& image : snapshot.images) imagePositions.push_back(position(image.evidence));
    std::sort(imagePositions.begin(), imagePositions.end());

    BlocksByID blocksByID;
    for (const auto& block : snapshot.blocks) blocksByID.try_emplace(block.id, &block);
    const auto lines = ReaderPresentation::listItemLines(snapshot.blocks, blocksByID);

    blocks.reserve(snapshot.blocks.size());
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        const std::int64_t at = position(block.evidence);
        BlockEntry entry{
            .block = shareBlock(block),
            .position = at,
            .subtreeEnd = subtreeEnd(at),
            .kind = {.table = isKind(block, ContentBlock::Kind::Table{}),
                     .other = isKind(block, ContentBlock::Kind::Other{}),
                     .preformatted = isKind(block, ContentBlock::Kind::Preformatted{}),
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
            entry.lowestRunPosition = std::min(entry.lowestRunPosition, runPosition);
            entry.highestRunPosition = std::max(entry.highestRunPosition, runPosition);
            const bool showsText = ReaderPresentation::runShowsText(run, lineBreakNodeIDs);
            entry.runShowsText.push_back(showsText);
            entry.anyRunShowsText = entry.anyRunShowsText || showsText;
        }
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
        const std::int64_t at = position(image.evidence);
        images.push_back({shareImage(image), at, subtreeEnd(at), insideMainContent(image)});
    }
}

ReaderContentOrder::ReaderContentOrder(std::shared_ptr<const PageSnapshot> snapshot, const ParsedDocument* document,
                                       const std::stop_token& stop) {
    gather(
        *snapshot, document,
        [&](const ContentBlock& block) { return std::shared_ptr<const ContentBlock>(snapshot, &block); },
        [&](const ImageOccurrence& image) { return std::shared_ptr<const ImageOccurrence>(snapshot, &image); }, stop);
}

ReaderContentOrder::ReaderContentOrder(const PageSnapshot& snapshot, const ParsedDocument* document) {
    gather(
        snapshot, document, [](const ContentBlock& block) { return std::make_shared<const ContentBlock>(block); },
        [](const ImageOccurrence& image) { return std::make_shared<const ImageOccurrence>(image); }, {});
}

ContentBlock ReaderPresentation::withRuns(const ContentBlock& block, std::vector<InlineRun> runs) {
    return ContentBlock{block.id,   block.parentID,        block.kind, std::move(runs),
                        block.attributes, block.visibilityHints, block.evidence};
}

std::vector<ReaderContentItem> ReaderPresentation::items(const PageSnapshot& snapshot, const ParsedDocument* document,
                                                         bool mainOnly, const std::string& query) {
    return items(ReaderContentOrder(snapshot, document), mainOnly, query);
}

std::vector<ReaderContentItem> ReaderPresentation::items(const ReaderContentOrder& order, bool mainOnly,
                                                         const std::string& query) {
    auto placed = placedItems(order, mainOnly, query);
    std::vector<ReaderContentItem> result;
    result.reserve(placed.size());
    for (auto& entry : placed) result.push_back(std::move(entry.item));
    return result;
}

std::vector<ReaderContentItem> ReaderPresentation::topLevelItems(const std::vector<ReaderContentItem>& items,
                                                                 const std::optional<EvidenceReference>& root) {
    std::vector<const ReaderContentItem*> scoped;
    if (!root) {
        scoped.reserve(items.size());
        for (const auto& item : items) scoped.push_back(&item);
    } else if (auto rootDOM = domReference(*root)) {
        for (const auto& item : items) {
            auto dom = domReference(item.evidence());
            if (dom && startsWith(dom->childPath, rootDOM->childPath)) scoped.push_back(&item);
        }
    }

    // Child paths sort as document order; a path lies in a table when the table's path is a proper prefix of it.
    using Path = std::vector<std::int64_t>;
    std::vector<Path> paths(scoped.size());
    std::vector<TopLevelRule::Candidate<Path>> candidates;
    candidates.reserve(scoped.size());
    for (std::size_t i = 0; i < scoped.size(); ++i) {
        const ReaderContentItem& item = *scoped[i];
        auto dom = domReference(item.evidence());
        if (dom) paths[i] = dom->childPath.indexes();
        auto part = item.asBlock();
        candidates.push_back({dom ? &paths[i] : nullptr, part && isKind(part->block(), ContentBlock::Kind::Table{}),
                              item.segment()});
    }
    const auto kept = TopLevelRule::keptAtTopLevel(candidates, std::less<Path>(), [](const Path& outer, const Path& inner) {
        return outer.size() < inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
    });
    return TopLevelRule::keptItems(scoped, kept, [](const ReaderContentItem* item) { return *item; });
}

std::vector<ReaderContentItem> ReaderPresentation::tableItems(const ContentBlock& table,
                                                              const std::vector<ReaderContentItem>& items,
                                                              const PageSnapshot& snapshot) {
    auto tableDOM = domReference(table.evidence);
    if (!tableDOM) return {};
    std::vector<const ChildPath*> rowPaths;
    for (const auto& block : snapshot.blocks) {
        if (block.parentID != table.id || !isKind(block, ContentBlock::Kind::TableRow{})) continue;
        if (auto dom = domReference(block.evidence)) rowPaths.push_back(&dom->childPath);
    }

    std::vector<ReaderContentItem> kept;
    for (const auto& item : items) {
        auto dom = domReference(item.evidence());
        if (!dom || !startsWith(dom->childPath, tableDOM->childPath)) continue;
        if (std::any_of(rowPaths.begin(), rowPaths.end(),
                        [&](const auto* row) { return startsWith(dom->childPath, *row); })) {
            continue;
        }
        auto part = item.asBlock();
        if (part && part->block().id == table.id) {
            // The table's own text reads as its caption; without text it adds nothing beside its rows.
            if (part->block().runs.empty()) continue;
            ContentBlock caption = part->block();
            caption.kind = ContentBlock::Kind{ContentBlock::Kind::Other{"caption"}};
            kept.push_back(ReaderContentItem::block(std::move(caption), part->segment));
            continue;
        }
        kept.push_back(item);
    }
    return topLevelItems(kept, std::nullopt);
}

}  // namespace quiverleaf
