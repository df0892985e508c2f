#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "QuiverbedCore/Review/PageReview.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/BlockSplits.h"
#include "Quiverleaf/Model/Presentation/DocumentNodes.h"
#include "Quiverleaf/Model/Presentation/InlineRunLink.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"
#include "Quiverleaf/Model/Presentation/ReaderLinkPresentation.h"
#include "Quiverleaf/Model/Presentation/TextPieces.h"

namespace quiverleaf {

using quiverbed::ParsedNode;
using quiverbed::ResolvedReference;

namespace {

constexpr double kMinimumAnnotationSize = 12;
constexpr double kAnnotationSizeReduction = 3;
// A link's address and note: a URL in the interface's words.
constexpr TextDirection kNoteDirection = TextDirection::leftToRight;

std::optional<quiverbed::PagePresentationMetadata> pageMetadataOf(const std::optional<ParsedDocument>& document,
                                                                  const std::stop_token& stop) {
    if (!document) return std::nullopt;
    return quiverbed::PagePresentationMetadata(*document, stop);
}

quiverbed::SchemaPresentation schemaPresentationOf(const PageSnapshot& snapshot,
                                                   const std::optional<ParsedDocument>& document) {
    const quiverbed::AbsoluteURL base =
        document ? document->urlResolver.effectiveBaseURL() : snapshot.provenance.finalURL;
    return quiverbed::SchemaPresentation::make(snapshot.structuredData, base,
                                               quiverbed::SchemaValidationLimits::standard);
}

// Blocks whose text is a row of links to at least two different `a` elements that are direct children of the
// block's own element, with nothing but white space between them.
std::unordered_set<std::string> siblingAnchorBlocks(const PageSnapshot& snapshot,
                                                    const std::optional<ParsedDocument>& document,
                                                    const std::stop_token& stop) {
    std::unordered_set<std::string> result;
    if (!document) return result;
    const DocumentNodes nodes(*document);

    quiverbed::PeriodicStopCheck stopCheck(stop);
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        auto dom = std::get_if<EvidenceReference::DOM>(&block.evidence.value);
        if (!std::holds_alternative<ContentBlock::Kind::Other>(block.kind.value) || block.runs.empty() || !dom) {
            continue;
        }
        std::unordered_set<std::string_view> anchors;
        bool qualifies = true;
        for (const auto& run : block.runs) {
            if (quiverbed::isBlank(run.text)) continue;
            const std::string* link = linkNodeID(run);
            const ParsedNode* anchor = link ? nodes.node(*link) : nullptr;
            if (!anchor || anchor->name != "a" || anchor->parentID != dom->nodeID) {
                qualifies = false;
                break;
            }
            anchors.insert(*link);
        }
        if (qualifies && anchors.size() >= 2) result.insert(block.id);
    }
    return result;
}

// A row of sibling links reads best as one item per link, each with the white space that follows it. The pieces
// keep their block's place.
std::vector<ReaderPlacedItem> splitSiblingAnchors(std::vector<ReaderPlacedItem> items,
                                                  const std::unordered_set<std::string>& rowBlockIDs) {
    if (rowBlockIDs.empty()) return items;
    std::vector<ReaderPlacedItem> result;
    result.reserve(items.size());
    std::unordered_map<std::string, std::int64_t> nextSegment;
    for (auto& entry : items) {
        auto part = entry.item.asBlock();
        // Only blocks of the other kind qualify, which spares most items the lookup.
        if (!part || !std::holds_alternative<ContentBlock::Kind::Other>(part->block().kind.value) ||
            !rowBlockIDs.contains(part->block().id)) {
            result.push_back(std::move(entry));
            continue;
        }
        std::vector<std::vector<InlineRun>> groups(1);
        const std::string* currentLink = nullptr;
        for (const auto& run : part->block().runs) {
            const std::string* link = linkNodeID(run);
            if (link && currentLink && *link != *currentLink) groups.emplace_back();
            if (link) currentLink = link;
            groups.back().push_back(run);
        }
        std::int64_t& segment = nextSegment[part->block().id];
        for (auto& group : groups) {
            if (group.empty()) continue;
            result.push_back(
                {ReaderContentItem::block(BlockSplits::withRuns(part->block(), std::move(group)), segment++),
                 entry.place});
        }
    }
    return result;
}

// The items without a document, each with no place.
std::vector<ReaderPlacedItem> placedWithoutPlaces(std::vector<ReaderContentItem> items) {
    std::vector<ReaderPlacedItem> placed;
    placed.reserve(items.size());
    const ReaderItemPlace nowhere{ReaderContentOrder::kNoPosition, ReaderContentOrder::kNoPosition, false};
    for (auto& item : items) placed.push_back({std::move(item), nowhere});
    return placed;
}

// The same piece of the same block, or the same image: most items share the page's own, so a pointer tells; a
// block cut at an image is a fresh copy each time, compared whole.
template <typename Part>
bool sameShared(const std::shared_ptr<const Part>& a, const std::shared_ptr<const Part>& b) {
    return a == b || *a == *b;
}

bool sameItem(const ReaderContentItem& a, const ReaderContentItem& b) {
    const auto* blockA = a.asBlock();
    const auto* blockB = b.asBlock();
    if (blockA && blockB) {
        return blockA->segment == blockB->segment && blockA->continues == blockB->continues &&
               sameShared(blockA->shared, blockB->shared);
    }
    const auto* imageA = a.asImage();
    const auto* imageB = b.asImage();
    return imageA && imageB && sameShared(imageA->shared, imageB->shared);
}

bool samePlacedItems(const std::vector<ReaderPlacedItem>& a, const std::vector<ReaderPlacedItem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ReaderPlacedItem& x, const ReaderPlacedItem& y) {
        return x.place.position == y.place.position && x.place.subtreeEnd == y.place.subtreeEnd &&
               x.place.table == y.place.table && sameItem(x.item, y.item);
    });
}

}  // namespace

namespace {

template <typename Value>
void copyLooking(Value& to, const Value& from, quiverbed::PeriodicStopCheck&) {
    to = from;
}

// A list of a large page (its blocks, links or images) takes milliseconds to copy, so the stop is looked at
// between its items. Reserved to its exact length, like a copy.
template <typename Item>
void copyLooking(std::vector<Item>& to, const std::vector<Item>& from, quiverbed::PeriodicStopCheck& stop) {
    to.reserve(from.size());
    for (const Item& item : from) {
        stop.step();
        to.push_back(item);
    }
}

}  // namespace

std::shared_ptr<const PageSnapshot> keptSnapshot(const PageSnapshot& analysed, const std::stop_token& stop) {
    quiverbed::PeriodicStopCheck stopCheck(stop);
    auto kept = std::make_shared<PageSnapshot>();
    std::apply(
        [&](const auto&... field) { (copyLooking((*kept).*(field.member), analysed.*(field.member), stopCheck), ...); },
        PageSnapshot::fields());
    return kept;
}

// The snapshot, once the stop has been looked at: each part of the build below reads it first, so a stop
// requested during one part ends the build before the next begins. The parts that walk every node or block look
// at it as they go too.
static const PageSnapshot& unlessStopped(const std::stop_token& stop, const ReaderRenderCache::Snapshot& snapshot) {
    quiverbed::throwIfStopRequested(stop);
    return *snapshot;
}

ReaderRenderCache::ReaderRenderCache(Snapshot snapshot, std::optional<ParsedDocument> document,
                                     const quiverbed::OriginalResponse* originalResponse, std::stop_token stop,
                                     std::optional<Filter> expected)
    : id_(UUID::random()),
      snapshot_(std::move(snapshot)),
      document_(std::move(document)),
      index_(unlessStopped(stop, snapshot_), document_ ? &*document_ : nullptr, stop),
      pageMetadata_(pageMetadataOf(document_, stop)),
      imageMetadata_(quiverbed::ImagePresentationMetadata::metadataByImageID(unlessStopped(stop, snapshot_).images,
                                                                             document_ ? &*document_ : nullptr, stop)),
      schemaPresentation_(schemaPresentationOf(unlessStopped(stop, snapshot_), document_)),
      schemaEntityFilter_((quiverbed::throwIfStopRequested(stop), schemaPresentation_.entities)),
      originalResponse_(originalResponse && quiverbed::OriginalResponse::carriedBy(*snapshot_, originalResponse)
                            ? std::optional(*originalResponse)
                            : std::nullopt),
      reviewIssues_(originalResponse_ ? quiverbed::PageReview::issues(unlessStopped(stop, snapshot_), *originalResponse_)
                                      : quiverbed::PageReview::issues(unlessStopped(stop, snapshot_))),
      siblingAnchorBlockIDs_(siblingAnchorBlocks(unlessStopped(stop, snapshot_), document_, stop)),
      contentOrder_((quiverbed::throwIfStopRequested(stop), snapshot_), document_ ? &*document_ : nullptr, stop) {
    quiverbed::throwIfStopRequested(stop);
    // Made before any thread owns the memos: the main loop's first call finds the items made.
    if (expected) select(std::move(*expected));
    quiverbed::throwIfStopRequested(stop);
}

void ReaderRenderCache::checkMemoThread() {
    const std::thread::id current = std::this_thread::get_id();
    std::thread::id owner{};
    if (memoThread_.compare_exchange_strong(owner, current) || owner == current) return;
    std::fputs("ReaderRenderCache: memo used off the thread that owns it\n", stderr);
    std::abort();
}

ReaderRenderCache::Items ReaderRenderCache::items(bool mainOnly, const std::string& query, bool topLevel) {
    checkMemoThread();
    Filter wanted{mainOnly, query};
    if (std::find(selections_.begin(), selections_.end(), wanted) == selections_.end()) select(std::move(wanted));
    return topLevel ? selectedTopLevelItems_ : selectedItems_;
}

void ReaderRenderCache::select(Filter wanted) {
    // Without a document nothing has a place and no block is a row of sibling links: child paths tell what lies
    // in a table.
    auto placed = document_
                      ? ReaderPresentation::placedItems(contentOrder_, wanted.mainOnly, wanted.query)
                      : placedWithoutPlaces(ReaderPresentation::items(contentOrder_, wanted.mainOnly, wanted.query));
    if (selections_.empty() || !samePlacedItems(placed, selectedPlaced_)) {
        selectedPlaced_ = placed;
        rebuildItems(std::move(placed));
        selections_.clear();
        rendered_.clear();
        ++itemBuildCount_;
    }
    selections_.push_back(std::move(wanted));
}

void ReaderRenderCache::rebuildItems(std::vector<ReaderPlacedItem> placed) {
    std::vector<ReaderContentItem> all;
    std::vector<ReaderItemPlace> places;
    std::vector<ReaderContentItem> topLevelItems;
    if (document_) {
        // The places of the items' elements tell what lies in a table without reading the items' blocks.
        placed = TextPieces::split(splitSiblingAnchors(std::move(placed), siblingAnchorBlockIDs_));
        topLevelItems = ReaderPresentation::topLevelItems(placed);
        all.reserve(placed.size());
        places.reserve(placed.size());
        for (auto& entry : placed) {
            all.push_back(std::move(entry.item));
            places.push_back(entry.place);
        }
    } else {
        all.reserve(placed.size());
        for (auto& entry : placed) all.push_back(std::move(entry.item));
        all = TextPieces::split(std::move(all));
        topLevelItems = ReaderPresentation::topLevelItems(all, std::nullopt);
    }
    selectedTopLevelItems_ = std::make_shared<const std::vector<ReaderContentItem>>(std::move(topLevelItems));
    selectedItems_ = std::make_shared<const std::vector<ReaderContentItem>>(std::move(all));
    selectedIndex_ = document_ ? std::make_shared<const ReaderItemIndex>(selectedItems_, std::move(places),
                                                                          document_->positions)
                               : std::make_shared<const ReaderItemIndex>(selectedItems_);
}

std::shared_ptr<const ReaderItemIndex> ReaderRenderCache::itemIndex(bool mainOnly, const std::string& query) {
    items(mainOnly, query, false);
    return selectedIndex_;
}

std::shared_ptr<const StyledText> ReaderRenderCache::renderedText(const ContentBlock& block, std::int64_t segment,
                                                                  double textSize) {
    checkMemoThread();
    if (textSize_ != textSize) {
        textSize_ = textSize;
        rendered_.clear();
    }
    std::string key = block.id + ":" + std::to_string(segment);
    if (auto found = rendered_.find(key); found != rendered_.end()) return found->second;
    const auto direction = TextDirections::ofBlock(block, document_ ? &*document_ : nullptr);
    auto text = std::make_shared<const StyledText>(styledBlockText(block, index_, textSize, direction));
    rendered_.emplace(std::move(key), text);
    ++renderedBuildCount_;
    return text;
}

namespace {

// Each piece of a block's text in order, with the part it comes from: what styledBlockText styles and blockText
// joins, so that the two read the same characters. The block's direction is asked for only by a link's address.
template <typename Direction, typename Visit>
void forEachBlockTextPiece(const ContentBlock& block, const ReaderPresentationIndex& index, Direction&& direction,
                           Visit&& visit) {
    const bool preformatted = std::holds_alternative<ContentBlock::Kind::Preformatted>(block.kind.value);
    const bool navigation = index.navigationBlockIDs.contains(block.id);
    static const IDMap kNoGroups;
    const auto display =
        ReaderPresentation::inlineText(block.runs, preformatted, index.lineBreakNodeIDs, navigation,
                                       navigation ? index.navigationItemIDs : kNoGroups, index.formControlItemIDs);
    const bool heading = std::holds_alternative<ContentBlock::Kind::Heading>(block.kind.value);
    const auto parts = ReaderLinkPresentation::parts(display, index.linksByID, heading);

    // A link's address and note read left to right: in right-to-left text they are set apart, or the bidirectional
    // order would carry the brackets and the note's words to the far ends of the lines they break across.
    std::optional<bool> isolatesNotes;
    for (std::size_t at = 0; at < parts.size(); ++at) {
        const auto& part = parts[at];
        if (part.annotation && !isolatesNotes) isolatesNotes = direction() != kNoteDirection;
        if (!part.annotation || !*isolatesNotes) {
            visit(part, std::string_view(part.text));
            continue;
        }
        // One isolate around the address and the note after it.
        std::string piece;
        if (at == 0 || !parts[at - 1].annotation) piece = TextDirections::isolateStart(kNoteDirection);
        piece += part.text;
        if (at + 1 == parts.size() || !parts[at + 1].annotation) piece += TextDirections::kIsolateEnd;
        visit(part, std::string_view(piece));
    }
}

}  // namespace

StyledText styledBlockText(const ContentBlock& block, const ReaderPresentationIndex& index, double textSize,
                           TextDirection direction) {
    StyledText text;
    forEachBlockTextPiece(block, index, [direction] { return direction; },
                          [&](const ReaderLinkPart& part, std::string_view piece) {
        TextStyle style;
        style.size = textSize;
        if (part.annotation) {
            style.size = std::max(textSize - kAnnotationSizeReduction, kMinimumAnnotationSize);
            style.monospace = true;
            style.colour = TextColourRole::secondary;
        }
        style.annotation = part.annotation;
        style.markup = part.linkID && part.styles.empty() && (part.text == "[" || part.text == "]");
        for (const auto& runStyle : part.styles) {
            if (std::holds_alternative<InlineRun::Style::Emphasis>(runStyle.value)) style.italic = true;
            if (std::holds_alternative<InlineRun::Style::Strong>(runStyle.value)) style.bold = true;
            if (std::holds_alternative<InlineRun::Style::Code>(runStyle.value)) {
                style.monospace = true;
                style.size = textSize;
            }
        }
        if (part.linkID) {
            if (!part.annotation) style.colour = TextColourRole::accent;
            if (auto link = index.linksByID.find(*part.linkID); link != index.linksByID.end()) {
                style.linkURL = ReaderLinkPresentation::clickableURL(*link->second);
            }
        }
        text.append(piece, std::move(style));
    });
    return text;
}

std::string blockText(const ContentBlock& block, const ReaderPresentationIndex& index,
                      const ParsedDocument* document) {
    std::string text;
    forEachBlockTextPiece(block, index, [&] { return TextDirections::ofBlock(block, document); },
                          [&](const ReaderLinkPart&, std::string_view piece) { text += piece; });
    return text;
}

}  // namespace quiverleaf
