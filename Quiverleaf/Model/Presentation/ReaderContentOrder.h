// The page's order, gathered once for every filter of the content pane's items.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <stop_token>
#include <vector>

#include "Quiverleaf/Model/Presentation/BlockSplits.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentationIndex.h"

namespace quiverleaf {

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

        // The piece made when the order was gathered, or a new one when a filter's images cut the block elsewhere.
        std::shared_ptr<const ContentBlock> piece(const BlockSplits::RunRange& range) const;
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

}  // namespace quiverleaf
