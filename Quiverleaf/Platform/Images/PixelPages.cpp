/*
 * Hands out pixel memory in two ways: a length over one huge page gets a mapping of its own, while
 * a shorter one gets a run of adjacent 64 KiB parts on a shared page, tracked in a 32-bit mask. No
 * length is kept with the memory, so give() works out the route and the parts again from the
 * length it is passed. The mutex guards the page list and its masks; the separate mappings need no
 * lock.
 */
#include "Quiverleaf/Platform/Images/PixelPages.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>

#include "Quiverleaf/Platform/Images/HugePageMapping.h"

namespace quiverleaf {

namespace {

constexpr std::size_t kPage = HugePageMapping::kHugePage;
constexpr int kParts = static_cast<int>(kPage / PixelPages::kPart);
static_assert(kParts == 32, "a page's parts are the bits of its mask");

// Rounds up: 100,000 bytes take 2 parts.
int partsOf(std::size_t length) { return static_cast<int>((length + PixelPages::kPart - 1) / PixelPages::kPart); }

// Shifting a 32-bit value by 32 is undefined, so a whole page gets its full mask directly. Three
// parts from part 4 give 0b111 << 4, which is 0x70.
std::uint32_t maskOf(int first, int parts) {
    const std::uint32_t run = parts == kParts ? ~std::uint32_t{0} : (std::uint32_t{1} << parts) - 1;
    return run << first;
}

// The first of `parts` free parts in a row, or -1.
int freeRun(std::uint32_t lent, int parts) {
    for (int first = 0; first + parts <= kParts; ++first) {
        if ((lent & maskOf(first, parts)) == 0) return first;
    }
    return -1;
}

}  // namespace

PixelPages& PixelPages::shared() {
    static auto* pages = new PixelPages;
    return *pages;
}

PixelPages::~PixelPages() {
    for (const auto& page : pages_) munmap(page.start, kPage);
}

void* PixelPages::take(std::size_t length) {
    if (length == 0) return nullptr;
    if (length > kPage) return HugePageMapping::map(HugePageMapping::rounded(length));
    const int parts = partsOf(length);
    std::lock_guard lock(mutex_);
    // The fullest page that has room, so that the emptier ones empty first.
    Page* chosen = nullptr;
    int chosenFirst = -1;
    for (auto& page : pages_) {
        const int first = freeRun(page.lent, parts);
        // On a tie the earlier page stays chosen, as only a strictly fuller one replaces it.
        if (first >= 0 && (!chosen || std::popcount(page.lent) > std::popcount(chosen->lent))) {
            chosen = &page;
            chosenFirst = first;
        }
    }
    if (!chosen) {
        void* mapped = HugePageMapping::map(kPage);
        if (!mapped) return nullptr;
        pages_.push_back({static_cast<std::byte*>(mapped), 0});
        // Taken after push_back(), which may move the Page records; the mapped memory itself stays
        // where it is.
        chosen = &pages_.back();
        chosenFirst = 0;
    }
    chosen->lent |= maskOf(chosenFirst, parts);
    return chosen->start + static_cast<std::size_t>(chosenFirst) * kPart;
}

void PixelPages::give(void* pixels, std::size_t length) {
    if (!pixels) return;
    if (length > kPage) {
        munmap(pixels, HugePageMapping::rounded(length));
        return;
    }
    auto* at = static_cast<std::byte*>(pixels);
    std::lock_guard lock(mutex_);
    const auto page = std::find_if(pages_.begin(), pages_.end(),
                                   [&](const Page& each) { return at >= each.start && at < each.start + kPage; });
    if (page == pages_.end()) return;
    // Pixels 131,072 bytes into the page with a length of 100,000 clear bits 2 and 3; a different
    // length from the one taken would free the wrong parts.
    page->lent &= ~maskOf(static_cast<int>((at - page->start) / static_cast<std::ptrdiff_t>(kPart)), partsOf(length));
    if (page->lent != 0) return;
    // One empty page is kept: unmapping asks every processor to forget the page, which costs as much as mapping.
    const bool anotherEmpty =
        std::any_of(pages_.begin(), pages_.end(), [&](const Page& each) { return &each != &*page && each.lent == 0; });
    if (!anotherEmpty) return;
    munmap(page->start, kPage);
    pages_.erase(page);
}

std::size_t PixelPages::sharedPages() const {
    std::lock_guard lock(mutex_);
    return pages_.size();
}

}  // namespace quiverleaf
