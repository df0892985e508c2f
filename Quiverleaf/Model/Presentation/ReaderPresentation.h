// What the report needs to draw a page's text: the presentation index derived once per page, the content items
// in report order, and the assembly of a block's inline runs into display runs. Pure computations over a
// snapshot and its optional parsed document: no state, no failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

using quiverbed::ContentBlock;
using quiverbed::EvidenceReference;
using quiverbed::ImageOccurrence;
using quiverbed::InlineRun;
using quiverbed::LinkOccurrence;
using quiverbed::PageSnapshot;
using quiverbed::ParsedDocument;

using IDSet = std::unordered_set<std::string>;
using IDMap = std::unordered_map<std::string, std::string>;

struct ReaderPresentationIndex {
    IDSet lineBreakNodeIDs;
    // Node id to the innermost enclosing navigation item (the node itself when it is one).
    IDMap navigationItemIDs;
    // Node id to the innermost enclosing form control.
    IDMap formControlItemIDs;
    IDSet navigationBlockIDs;
    // Both point into the snapshot the index was made from, which must outlive it: a page has thousands of links
    // and blocks, and copying them was most of the index's cost.
    std::unordered_map<std::string, const LinkOccurrence*> linksByID;  // of links sharing an id, the first is kept
    std::unordered_map<std::string, std::vector<const ContentBlock*>> childrenByParent;  // in snapshot order
    std::unordered_map<std::string_view, const ContentBlock*> blocksByID;  // the first of blocks sharing an id
    IDMap listMarkers;  // list-item block id to "•" or a number and "."
    // A list item without text of its own shows its first text on its marker line, as a browser draws
    // "<li><a>Menu</a><ul>…</ul></li>": list-item id to the block holding that text, and back.
    IDMap listItemTextBlocks;
    IDMap textBlockListItems;

    ReaderPresentationIndex() = default;
    // Without a document the document-derived sets and maps stay empty. Once the stop is requested it ends with
    // quiverbed::CancellationError within a few hundred nodes or blocks.
    ReaderPresentationIndex(const PageSnapshot& snapshot, const ParsedDocument* document,
                            const std::stop_token& stop = {});

private:
    void pairListItemsWithTheirText(const PageSnapshot& snapshot);
};

// One entry of the report's content pane: a piece of a text block, or an image.
struct ReaderContentItem {
    struct Block {
        // A copy of the snapshot's block holding only this piece's runs; never changed once made, so copies of
        // the item share it.
        std::shared_ptr<const ContentBlock> shared;
        std::int64_t segment = 0;

        const ContentBlock& block() const { return *shared; }
        bool operator==(const Block& other) const { return segment == other.segment && *shared == *other.shared; }
    };
    struct Image {
        std::shared_ptr<const ImageOccurrence> shared;

        const ImageOccurrence& image() const { return *shared; }
        bool operator==(const Image& other) const { return *shared == *other.shared; }
    };

    std::variant<Block, Image> value;

    static ReaderContentItem block(ContentBlock block, std::int64_t segment) {
        return {Block{std::make_shared<const ContentBlock>(std::move(block)), segment}};
    }
    static ReaderContentItem image(ImageOccurrence image) {
        return {Image{std::make_shared<const ImageOccurrence>(std::move(image))}};
    }

    // The block's id for its first piece, then the id followed by "-part" and the segment; an image's id.
    std::string id() const;
    const EvidenceReference& evidence() const;
    std::int64_t segment() const;  // 0 for an image

    const Block* asBlock() const { return std::get_if<Block>(&value); }
    const Image* asImage() const { return std::get_if<Image>(&value); }

    bool operator==(const ReaderContentItem&) const = default;
};

// What the item list needs of a page apart from the filter, gathered once: where each block, run and image stands
// in document order and where its element's subtree ends (the largest 64-bit integer where it has no place), which
// runs show any text, what lies in the main content, and the blocks and images ready to be shared by items.
struct ReaderContentOrder {
    // What the item list asks of a block's kind.
    struct KindFacts {
        bool table = false;
        bool other = false;
        bool preformatted = false;
        bool showsWithoutText = false;  // a structure block that stays visible without text
    };
    // A piece of a block between images: its runs begin..end, as a copy of the block holding only those.
    struct Piece {
        std::size_t begin;
        std::size_t end;
        std::shared_ptr<const ContentBlock> block;
    };
    struct BlockEntry {
        std::shared_ptr<const ContentBlock> block;
        std::int64_t position;
        std::int64_t subtreeEnd;
        KindFacts kind;
        std::vector<std::int64_t> runPositions;
        std::vector<bool> runShowsText;  // a line break, or a character that white-space collapsing keeps
        // What every item list asks of every block, kept here so that most blocks are decided without reading
        // the block or its runs: no image between the lowest and highest run position splits the block.
        std::int64_t lowestRunPosition;
        std::int64_t highestRunPosition;
        bool anyRunShowsText;
        bool textIsBlank;  // the runs hold nothing but Unicode white space
        bool inMainContent;
        // The pieces the page's images cut the block into, when they cut it: made once, so that every item list
        // whose images cut the block the same way shares them.
        std::vector<Piece> pieces;
    };
    struct ImageEntry {
        std::shared_ptr<const ImageOccurrence> image;
        std::int64_t position;
        std::int64_t subtreeEnd;
        bool inMainContent;
    };

    std::vector<BlockEntry> blocks;  // in snapshot order
    std::vector<ImageEntry> images;  // in snapshot order

    // The items share the snapshot's own blocks and images, which keeps the snapshot alive as long as any item.
    // Once the stop is requested it ends with quiverbed::CancellationError within a few hundred nodes or blocks.
    ReaderContentOrder(std::shared_ptr<const PageSnapshot> snapshot, const ParsedDocument* document,
                       const std::stop_token& stop = {});
    // The items share copies of the blocks and images, for a snapshot that may go before them.
    ReaderContentOrder(const PageSnapshot& snapshot, const ParsedDocument* document);

private:
    template <typename ShareBlock, typename ShareImage>
    void gather(const PageSnapshot& snapshot, const ParsedDocument* document, ShareBlock shareBlock,
                ShareImage shareImage, const std::stop_token& stop);
};

// The report's find text, used as typed (not trimmed): it matches a text when it is empty or the text contains it,
// ignoring case. Every filter of the report tests with this one rule.
class FindText {
public:
    explicit FindText(std::string_view query);
    bool empty() const { return empty_; }
    bool matches(std::string_view text) const;
    // For a text already lower-cased, as a filter over many texts keeps them.
    bool matchesLowercased(std::string_view loweredText) const;

private:
    std::string lowered_;
    bool empty_;
};

namespace ReaderPresentation {

// --- List markers, one question at a time ---------------------------------------------------------------------

// "•", or the item's number and "." inside an ordered list.
std::string listMarker(const ContentBlock& item, const PageSnapshot& snapshot);

// --- Content items -------------------------------------------------------------------------------------------

// The page's blocks, split where images interrupt them, and its images, interleaved in document order. mainOnly
// keeps the main content; a non-empty query keeps the blocks and images whose text contains it, ignoring case.
std::vector<ReaderContentItem> items(const PageSnapshot& snapshot, const ParsedDocument* document, bool mainOnly,
                                     const std::string& query);
// The same list from the page's order gathered beforehand.
std::vector<ReaderContentItem> items(const ReaderContentOrder& order, bool mainOnly, const std::string& query);

// A copy of the block holding the given runs instead of its own.
ContentBlock withRuns(const ContentBlock& block, std::vector<InlineRun> runs);

// The items not drawn inside a table, of all items or of those inside the root; a split table once.
std::vector<ReaderContentItem> topLevelItems(const std::vector<ReaderContentItem>& items,
                                             const std::optional<EvidenceReference>& root);

// What a table shows besides its rows: its own text as a caption and what lies in it outside any row.
std::vector<ReaderContentItem> tableItems(const ContentBlock& table, const std::vector<ReaderContentItem>& items,
                                          const PageSnapshot& snapshot);

// --- Inline text -----------------------------------------------------------------------------------------------

// Display runs: white space collapsed as a browser would, line-break elements as "\n", empty runs dropped, and a
// space between neighbours that belong to different form controls (or navigation items, when separating links).
// Each display run is a copy of its input run with only the text changed. With preservingWhiteSpace the runs come
// back unchanged.
std::vector<InlineRun> inlineText(const std::vector<InlineRun>& runs, bool preservingWhiteSpace,
                                  const IDSet& lineBreakNodeIDs, bool separatingLinks, const IDMap& linkGroups,
                                  const IDMap& controlGroups);

}  // namespace ReaderPresentation

}  // namespace quiverleaf
