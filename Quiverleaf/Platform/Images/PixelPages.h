// Memory for the pixels of the pictures the image helper's processes answer with. A large picture (a thumbnail of
// 512 pixels a side is 1 MiB) lies on a huge page, which it shares with other pictures: a fresh mapping of small
// pages costs a page-table entry for every 4 KiB, and on a virtual machine each entry is an exit to the host,
// which cost more than the rest of the picture's receiving together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quiverleaf {

class PixelPages {
public:
    // A huge page is lent in parts of this size.
    static constexpr std::size_t kPart = std::size_t{64} << 10;

    // The pages the application's answers are received into. Never destroyed: a picture may outlive everything.
    static PixelPages& shared();

    PixelPages() = default;
    ~PixelPages();
    PixelPages(const PixelPages&) = delete;
    PixelPages& operator=(const PixelPages&) = delete;

    // Writable memory for `length` bytes, whose bytes are left as they were (the answer writes every one); null
    // when none can be mapped. A picture larger than a huge page has pages of its own.
    void* take(std::size_t length);
    // What take() returned, with the same length. A huge page whose pictures are all given back is unmapped, but
    // for one kept for the next picture.
    void give(void* pixels, std::size_t length);

    // The huge pages lent in parts, the empty one kept among them.
    std::size_t sharedPages() const;

private:
    struct Page {
        std::byte* start = nullptr;
        // A bit for each part lent.
        std::uint32_t lent = 0;
    };

    mutable std::mutex mutex_;
    std::vector<Page> pages_;
};

}  // namespace quiverleaf
