// The content items of one filter, indexed once by where their elements stand, so that what a table, a cell or any
// other element holds is found by a binary search and a walk over what it holds, never by a pass over the page.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "QuiverbedCore/HTML/ParsedNodePositions.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"
#include "Quiverleaf/Model/Presentation/ReaderContentItem.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentationIndex.h"

namespace quiverleaf {

class ReaderItemIndex {
public:
    using Items = std::shared_ptr<const std::vector<ReaderContentItem>>;

    // Items with the places a document gave them, in report order (which ascends by place). The positions are the
    // document's, which must outlive the index.
    ReaderItemIndex(Items items, std::vector<ReaderItemPlace> places, const quiverbed::ParsedNodePositions& positions);
    // Items without a document: placed by their child paths.
    explicit ReaderItemIndex(Items items);

    // What ReaderPresentation::topLevelItems(items, root) gives: the top-level items among those inside root.
    std::vector<ReaderContentItem> topLevelItems(const EvidenceReference& root) const;
    // What ReaderPresentation::tableItems gives: the table's own text as a caption and what lies in it outside any
    // row. The page index gives the table's rows.
    std::vector<ReaderContentItem> tableItems(const ContentBlock& table, const ReaderPresentationIndex& page) const;

    // How many items and search probes the lookups so far have looked at: what each lookup costs, without a clock.
    std::size_t steps() const { return steps_; }

private:
    // An element's place: with a document, its node's position and the end of its subtree; without one, the rank of
    // its child path among the items' and one past the last rank inside it.
    struct Span {
        std::size_t begin;
        std::size_t end;
    };

    // The span of the element the evidence names; none for evidence outside the DOM or unknown to the document.
    std::optional<Span> spanOf(const EvidenceReference& evidence) const;
    // The items whose element lies in the span, the span's own element included, in report order.
    std::vector<std::size_t> itemsIn(const Span& span) const;
    // The top-level rule over some of the items, given in report order.
    std::vector<ReaderContentItem> topLevelAmong(const std::vector<std::size_t>& chosen,
                                                 const std::vector<ReaderContentItem>& replaced) const;

    Items items_;
    const quiverbed::ParsedNodePositions* positions_ = nullptr;
    // Each item's span (an item without a place has none), and the items ordered by span begin.
    std::vector<std::optional<Span>> spans_;
    std::vector<std::size_t> byPlace_;
    // Without a document: the items' child paths, sorted and without repeats, which the spans rank.
    std::vector<std::vector<std::int64_t>> paths_;
    mutable std::size_t steps_ = 0;
};

}  // namespace quiverleaf
