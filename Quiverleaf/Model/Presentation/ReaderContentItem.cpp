/*
 * Reads an item's id, evidence and segment from whichever alternative it holds, image or block
 * piece. A block with id "b" cut into three pieces gives the ids "b", "b-part1" and "b-part2".
 */
#include "Quiverleaf/Model/Presentation/ReaderContentItem.h"

namespace quiverleaf {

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

}  // namespace quiverleaf
