// Everything the report derives from one analysed page, computed once when the cache is made (on any thread), and
// two memos the report fills on demand: the content items of the current filter and the styled text of each
// displayed block part at the current text size. After creation the cache belongs to one thread, the main loop:
// its memos take no lock, and a memo call from another thread stops the program rather than race.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/ImagePresentationMetadata.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "QuiverbedCore/Review/PagePresentationMetadata.h"
#include "QuiverbedCore/Review/ReviewIssue.h"
#include "QuiverbedCore/Schema/SchemaPresentation.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"
#include "Quiverleaf/Model/Presentation/ReaderItemIndex.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Presentation/StyledText.h"
#include "Quiverleaf/Model/Presentation/TextDirection.h"
#include "Quiverleaf/Model/Presentation/SchemaEntityFilter.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

// A freshly analysed snapshot as a window keeps it, shared by its history and its render cache: a copy, which
// holds none of the spare capacity the analysis leaves in its growing lists and strings (about a tenth of a large
// page). Let the analysed one go afterwards. Once the stop is requested the copy ends with
// quiverbed::CancellationError within a few hundred items.
std::shared_ptr<const PageSnapshot> keptSnapshot(const PageSnapshot& analysed, const std::stop_token& stop = {});

// The styled text of one block part at the text size, from a presentation index: what renderedText() memoises,
// and what a view without a render cache builds from an index of its own. In text of the other direction than
// theirs, the links' addresses and notes are isolated, so that each stays one piece.
StyledText styledBlockText(const ContentBlock& block, const ReaderPresentationIndex& index, double textSize,
                           TextDirection direction);
// The same text's characters alone, without styles: what sizing reads of it. The block's direction is worked out
// from the document only where a link's address needs it.
std::string blockText(const ContentBlock& block, const ReaderPresentationIndex& index, const ParsedDocument* document);

class ReaderRenderCache {
public:
    using Items = std::shared_ptr<const std::vector<ReaderContentItem>>;
    using Snapshot = std::shared_ptr<const PageSnapshot>;
    // Which content items the report shows: the main content alone or all, and those the find text matches.
    struct Filter {
        bool mainOnly = false;
        std::string query;
        bool operator==(const Filter&) const = default;
    };

    // Shares the snapshot with whoever else holds it (the window's history) rather than keeping a copy of its own.
    // The snapshot must not be null. A rendered-DOM capture is given the response of the original it is shown in
    // place of, which its review, and every export and prompt of it, reads with it; it is copied here. Once the stop
    // is requested the build ends between two of its parts with quiverbed::CancellationError, so a superseded load
    // lets go early. The items of the `expected` filter, which the report asks for first, are made with the rest:
    // on a page of tens of thousands of items the list takes tens of milliseconds to make.
    ReaderRenderCache(Snapshot snapshot, std::optional<ParsedDocument> document,
                      const quiverbed::OriginalResponse* originalResponse = nullptr, std::stop_token stop = {},
                      std::optional<Filter> expected = std::nullopt);
    ReaderRenderCache(const ReaderRenderCache&) = delete;
    ReaderRenderCache& operator=(const ReaderRenderCache&) = delete;

    const UUID& id() const { return id_; }
    const PageSnapshot& snapshot() const { return *snapshot_; }
    const Snapshot& sharedSnapshot() const { return snapshot_; }
    const std::optional<ParsedDocument>& document() const { return document_; }
    const ReaderPresentationIndex& index() const { return index_; }
    const std::optional<quiverbed::PagePresentationMetadata>& pageMetadata() const { return pageMetadata_; }
    const std::unordered_map<std::string, quiverbed::ImagePresentationMetadata>& imageMetadata() const {
        return imageMetadata_;
    }
    const quiverbed::SchemaPresentation& schemaPresentation() const { return schemaPresentation_; }
    // The search texts of the presentation's entities, made with it off the main loop: a list of thousands of
    // entities would otherwise hold the window each time a Schema pane is built.
    const SchemaEntityFilter& schemaEntityFilter() const { return schemaEntityFilter_; }
    const std::vector<quiverbed::ReviewIssue>& reviewIssues() const { return reviewIssues_; }
    // What a rendered-DOM capture carries from its original's response; none for any other page.
    const quiverbed::OriginalResponse* originalResponse() const {
        return originalResponse_ ? &*originalResponse_ : nullptr;
    }
    const std::unordered_set<std::string>& siblingAnchorBlockIDs() const { return siblingAnchorBlockIDs_; }

    // The content items of the report for the filter, in report order; with topLevel only the top-level ones.
    // Rebuilt only when the filter changes what it keeps, which also empties the styled-text memo: a find text
    // typed on, keeping the same blocks and images, hands out the same lists. Main loop only.
    Items items(bool mainOnly, const std::string& query, bool topLevel);
    // The same filter's items indexed by place, made with them: what a table or a cell holds. Main loop only.
    std::shared_ptr<const ReaderItemIndex> itemIndex(bool mainOnly, const std::string& query);

    // The styled text of one displayed block part: the block of a block item, its segment, and the reader text
    // size in points. Built once per part, filter and size. Main loop only.
    std::shared_ptr<const StyledText> renderedText(const ContentBlock& block, std::int64_t segment, double textSize);

    // How many times each memo was rebuilt or filled; lets the report's tests see what was reused.
    std::size_t itemBuildCount() const { return itemBuildCount_; }
    std::size_t renderedEntryCount() const { return rendered_.size(); }
    std::size_t renderedBuildCount() const { return renderedBuildCount_; }

private:
    void checkMemoThread();
    // Makes the items of the filter, and the index of them, unless they are those the memo holds.
    void select(Filter wanted);
    // The memo's lists from the items a filter kept.
    void rebuildItems(std::vector<ReaderPlacedItem> placed);

    const UUID id_;
    const Snapshot snapshot_;
    const std::optional<ParsedDocument> document_;
    const ReaderPresentationIndex index_;
    const std::optional<quiverbed::PagePresentationMetadata> pageMetadata_;
    const std::unordered_map<std::string, quiverbed::ImagePresentationMetadata> imageMetadata_;
    const quiverbed::SchemaPresentation schemaPresentation_;
    const SchemaEntityFilter schemaEntityFilter_;
    const std::optional<quiverbed::OriginalResponse> originalResponse_;
    const std::vector<quiverbed::ReviewIssue> reviewIssues_;
    const std::unordered_set<std::string> siblingAnchorBlockIDs_;
    // Lets a new filter's item list be built without looking anything up in the document again.
    const ReaderContentOrder contentOrder_;

    // Memos: the thread of the first memo call owns them.
    std::atomic<std::thread::id> memoThread_{};
    // The filters known to keep the memo's items: the find texts typed since it was built, each a view may still
    // ask with, answered without looking again.
    std::vector<Filter> selections_;
    // What the filters kept, before long blocks are cut: the same again means the same lists.
    std::vector<ReaderPlacedItem> selectedPlaced_;
    Items selectedItems_;
    Items selectedTopLevelItems_;
    std::shared_ptr<const ReaderItemIndex> selectedIndex_;
    std::unordered_map<std::string, std::shared_ptr<const StyledText>> rendered_;
    std::optional<double> textSize_;
    std::size_t itemBuildCount_ = 0;
    std::size_t renderedBuildCount_ = 0;
};

}  // namespace quiverleaf
