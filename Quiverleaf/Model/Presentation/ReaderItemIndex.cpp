/*
 * Answers which content items lie inside a given element, such as a table or a cell, without
 * passing over the whole page. Each constructor gives the placed items half-open spans, numbered
 * by document node positions or by ranks among the items' child paths, and lists those items by
 * where their spans begin. A lookup turns its evidence into a span of the same numbering, cuts the
 * matching stretch out of that list, puts it back in report order and applies the shared top-level
 * rule. Lookups are const, yet they add to a step counter.
 */
#include "Quiverleaf/Model/Presentation/ReaderItemIndex.h"

#include <algorithm>
#include <bit>

#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/TopLevelRule.h"

namespace quiverleaf {

namespace {

using Path = std::vector<std::int64_t>;

bool startsWith(const Path& path, const Path& prefix) {
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

bool isTable(const ReaderContentItem& item) {
    const auto* part = item.asBlock();
    return part && std::holds_alternative<ContentBlock::Kind::Table>(part->block().kind.value);
}

}  // namespace

ReaderItemIndex::ReaderItemIndex(Items items, std::vector<ReaderItemPlace> places,
                                 const quiverbed::ParsedNodePositions& positions)
    : items_(std::move(items)), positions_(&positions) {
    spans_.reserve(places.size());
    for (const auto& place : places) {
        if (!place.placed()) {
            spans_.emplace_back();
            continue;
        }
        spans_.push_back(Span{static_cast<std::size_t>(place.position), static_cast<std::size_t>(place.subtreeEnd)});
    }
    // Fewer places than items leave the remaining items without a span, and surplus places are cut
    // off, so that one index fits both items_ and spans_.
    spans_.resize(items_->size());
    byPlace_.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        if (spans_[i]) byPlace_.push_back(i);
    }
    // Report order ascends by place already; a sort that finds them sorted costs one pass.
    std::stable_sort(byPlace_.begin(), byPlace_.end(),
                     [&](std::size_t a, std::size_t b) { return spans_[a]->begin < spans_[b]->begin; });
}

ReaderItemIndex::ReaderItemIndex(Items items) : items_(std::move(items)) {
    std::vector<std::optional<Path>> itemPaths;
    itemPaths.reserve(items_->size());
    for (const auto& item : *items_) {
        const auto* dom = domReference(item.evidence());
        itemPaths.push_back(dom ? std::optional(dom->childPath.indexes()) : std::nullopt);
        if (dom) paths_.push_back(*itemPaths.back());
    }
    std::sort(paths_.begin(), paths_.end());
    paths_.erase(std::unique(paths_.begin(), paths_.end()), paths_.end());

    // The paths inside a path follow it in sorted order: one past the last of them ends its span.
    std::vector<std::size_t> ends(paths_.size());
    // After the inner loop the stack holds the ranks whose paths enclose the current one,
    // outermost first. With [0], [0,1], [0,1,4] and [0,2] as ranks 0 to 3, reaching rank 3 closes
    // ranks 2 and 1 with end 3; ranks 0 and 3 stay open and end at 4.
    std::vector<std::size_t> open;
    for (std::size_t rank = 0; rank < paths_.size(); ++rank) {
        while (!open.empty() && !startsWith(paths_[rank], paths_[open.back()])) {
            ends[open.back()] = rank;
            open.pop_back();
        }
        open.push_back(rank);
    }
    for (const std::size_t rank : open) ends[rank] = paths_.size();

    spans_.reserve(items_->size());
    for (const auto& path : itemPaths) {
        if (!path) {
            spans_.emplace_back();
            continue;
        }
        // The search meets the exact path, since every item's path went into paths_ above. Items
        // that share an element, such as the pieces of one block, get the same rank and span.
        const auto rank = static_cast<std::size_t>(std::lower_bound(paths_.begin(), paths_.end(), *path) - paths_.begin());
        spans_.push_back(Span{rank, ends[rank]});
    }
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        if (spans_[i]) byPlace_.push_back(i);
    }
    std::stable_sort(byPlace_.begin(), byPlace_.end(),
                     [&](std::size_t a, std::size_t b) { return spans_[a]->begin < spans_[b]->begin; });
}

std::optional<ReaderItemIndex::Span> ReaderItemIndex::spanOf(const EvidenceReference& evidence) const {
    const auto* dom = domReference(evidence);
    if (!dom) return std::nullopt;
    // With a document the node id alone decides the place, and the child path is not read.
    if (positions_) {
        const auto found = positions_->position(dom->nodeID);
        if (found == quiverbed::ParsedNodePositions::kNone) return std::nullopt;
        steps_ += 1;
        return Span{static_cast<std::size_t>(found), static_cast<std::size_t>(positions_->subtreeEnd(found))};
    }
    // The paths inside the root's are a run of the sorted paths, from where the root's own would stand.
    const Path root = dom->childPath.indexes();
    const auto begin = std::lower_bound(paths_.begin(), paths_.end(), root);
    const auto end = std::partition_point(begin, paths_.end(), [&](const Path& path) { return startsWith(path, root); });
    // Two searches at bit_width + 1 each: 8 paths count as 2 * (4 + 1) = 10 steps. The root need
    // not be an item itself; when no item lies in it both searches stop at the same rank and the
    // span is empty.
    steps_ += 2 * (std::bit_width(paths_.size()) + 1);
    return Span{static_cast<std::size_t>(begin - paths_.begin()), static_cast<std::size_t>(end - paths_.begin())};
}

std::vector<std::size_t> ReaderItemIndex::itemsIn(const Span& span) const {
    // byPlace_ holds only items with a span and ascends by begin, as the search requires. For the
    // span [10, 20) the walk takes the items beginning at 10 up to 19; where an item begins is
    // enough, because element subtrees either nest or stay apart.
    auto at = std::partition_point(byPlace_.begin(), byPlace_.end(),
                                   [&](std::size_t item) { return spans_[item]->begin < span.begin; });
    steps_ += std::bit_width(byPlace_.size()) + 1;
    std::vector<std::size_t> found;
    for (; at != byPlace_.end() && spans_[*at]->begin < span.end; ++at) found.push_back(*at);
    steps_ += found.size();
    // Item indexes ascend in report order, so sorting them restores it.
    std::sort(found.begin(), found.end());
    return found;
}

// The two lists run in parallel: chosen[i] gives the span and shown[i] what is listed for it. This
// lets tableItems show a caption in the table's stead and have the rule judge it by its new kind.
std::vector<ReaderContentItem> ReaderItemIndex::topLevelAmong(const std::vector<std::size_t>& chosen,
                                                              const std::vector<ReaderContentItem>& shown) const {
    std::vector<TopLevelRule::Candidate<Span>> candidates;
    candidates.reserve(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const auto& span = spans_[chosen[i]];
        candidates.push_back({span ? &*span : nullptr, isTable(shown[i]), shown[i].segment()});
    }
    const auto kept = TopLevelRule::keptAtTopLevel(
        candidates, [](const Span& a, const Span& b) { return a.begin < b.begin; },
        [](const Span& outer, const Span& inner) { return outer.begin < inner.begin && inner.begin < outer.end; });
    return TopLevelRule::keptItems(shown, kept, [](const ReaderContentItem& item) { return item; });
}

std::vector<ReaderContentItem> ReaderItemIndex::topLevelItems(const EvidenceReference& root) const {
    const auto span = spanOf(root);
    if (!span) return {};
    const auto chosen = itemsIn(*span);
    std::vector<ReaderContentItem> shown;
    shown.reserve(chosen.size());
    for (const std::size_t item : chosen) shown.push_back((*items_)[item]);
    return topLevelAmong(chosen, shown);
}

std::vector<ReaderContentItem> ReaderItemIndex::tableItems(const ContentBlock& table,
                                                           const ReaderPresentationIndex& page) const {
    const auto tableSpan = spanOf(table.evidence);
    if (!tableSpan) return {};
    std::vector<Span> rows;
    if (auto children = page.childrenByParent.find(table.id); children != page.childrenByParent.end()) {
        for (const ContentBlock* child : children->second) {
            if (!std::holds_alternative<ContentBlock::Kind::TableRow>(child->kind.value)) continue;
            if (auto span = spanOf(child->evidence)) rows.push_back(*span);
        }
    }
    // The upper_bound below needs the rows ascending by begin, and the page index keeps children
    // in snapshot order.
    std::sort(rows.begin(), rows.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    auto inRow = [&](const Span& item) {
        // With rows [12, 20) and [20, 30), an item beginning at 20 finds the second row and lies
        // in it, while one beginning at 11 comes before both and lies in neither.
        auto after = std::upper_bound(rows.begin(), rows.end(), item.begin,
                                      [](std::size_t begin, const Span& row) { return begin < row.begin; });
        steps_ += std::bit_width(rows.size()) + 1;
        // Rows are siblings: their spans never overlap, so only the last one beginning before the item can hold it.
        return after != rows.begin() && item.begin < (after - 1)->end;
    };

    std::vector<std::size_t> chosen;
    std::vector<ReaderContentItem> shown;
    for (const std::size_t index : itemsIn(*tableSpan)) {
        if (inRow(*spans_[index])) continue;
        const ReaderContentItem& item = (*items_)[index];
        const auto* part = item.asBlock();
        if (part && part->block().id == table.id) {
            // The table's own text reads as its caption; without text it adds nothing beside its rows.
            if (part->block().runs.empty()) continue;
            ContentBlock caption = part->block();
            // As Other the caption no longer counts as a table. Left as one, it would enclose the
            // other items chosen here and the top-level rule would drop them.
            caption.kind = ContentBlock::Kind{ContentBlock::Kind::Other{"caption"}};
            chosen.push_back(index);
            shown.push_back(ReaderContentItem::block(std::move(caption), part->segment));
            continue;
        }
        chosen.push_back(index);
        shown.push_back(item);
    }
    return topLevelAmong(chosen, shown);
}

}  // namespace quiverleaf
