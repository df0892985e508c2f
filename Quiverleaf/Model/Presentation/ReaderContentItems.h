// The entries of the report's content pane: the page's blocks, cut into pieces where images interrupt them, and
// its images, in document order, and the page's order gathered once for every filter.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "Quiverleaf/Model/Presentation/ReaderPresentationIndex.h"

namespace quiverleaf {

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

    // The position of what has no place in the document.
    static constexpr std::int64_t kNoPosition = std::numeric_limits<std::int64_t>::max();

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

namespace ReaderPresentation {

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

}  // namespace ReaderPresentation

}  // namespace quiverleaf
