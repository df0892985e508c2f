/*
 * Hands out room for texts and attributes from large blocks that are neither resized nor released
 * before the store itself, so earlier views survive later additions. A request advances a cursor
 * through the current block, and a new block starts when the request does not fit.
 */
#include "QuiverbedCore/HTML/ParsedNodeStorage.h"

#include <algorithm>
#include <utility>

namespace quiverbed {

namespace {

constexpr std::size_t kCharacterBlock = 64 * 1024;
constexpr std::size_t kAttributeBlock = 1024;

}  // namespace

// A deque does not relocate its elements when it grows at the end, so even a short string held
// inside its own object keeps its address.
std::string_view ParsedNodeStorage::keep(std::string text) { return texts_.emplace_back(std::move(text)); }

std::string_view ParsedNodeStorage::copy(std::string_view text) {
    if (text.empty()) return {};
    char* characters = this->characters(text.size());
    std::copy(text.begin(), text.end(), characters);
    return {characters, text.size()};
}

std::span<const ParsedAttribute> ParsedNodeStorage::copyAttributes(std::span<const HTMLAttribute> attributes) {
    const std::span<ParsedAttribute> copied = this->attributes(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        copied[i] = {copy(attributes[i].name), copy(attributes[i].value)};
    }
    return copied;
}

char* ParsedNodeStorage::characters(std::size_t count) {
    if (count > charactersLeft_) {
        // The rest of the old block is given up. A text of 100,000 characters gets a block of
        // exactly that size, leaving nothing over.
        const std::size_t size = std::max(count, kCharacterBlock);
        nextCharacter_ = characterBlocks_.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
        charactersLeft_ = size;
    }
    char* characters = nextCharacter_;
    nextCharacter_ += count;
    charactersLeft_ -= count;
    return characters;
}

std::span<ParsedAttribute> ParsedNodeStorage::attributes(std::size_t count) {
    if (count == 0) return {};
    if (count > attributesLeft_) {
        const std::size_t size = std::max(count, kAttributeBlock);
        // These elements are value-initialised, so unfilled attributes read as empty views, unlike
        // the character blocks, which start uninitialised.
        nextAttribute_ = attributeBlocks_.emplace_back(std::make_unique<ParsedAttribute[]>(size)).get();
        attributesLeft_ = size;
    }
    const std::span<ParsedAttribute> attributes(nextAttribute_, count);
    nextAttribute_ += count;
    attributesLeft_ -= count;
    return attributes;
}

}  // namespace quiverbed
