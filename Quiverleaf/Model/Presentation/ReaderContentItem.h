// One entry of the report's content pane: a piece of a text block, or an image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

using quiverbed::ContentBlock;
using quiverbed::EvidenceReference;
using quiverbed::ImageOccurrence;

struct ReaderContentItem {
    struct Block {
        // A copy of the snapshot's block holding only this piece's runs; never changed once made, so copies of
        // the item share it.
        std::shared_ptr<const ContentBlock> shared;
        std::int64_t segment = 0;
        // The next item holds the rest of this piece's text, cut where it grew too long for one row.
        bool continues = false;

        const ContentBlock& block() const { return *shared; }
        bool operator==(const Block& other) const {
            return segment == other.segment && continues == other.continues && *shared == *other.shared;
        }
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

}  // namespace quiverleaf
