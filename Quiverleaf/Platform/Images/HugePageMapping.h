// Memory mapped on whole huge pages, where the system lends them on request. On a virtual machine each page-table
// entry of a fresh mapping costs an exit to the host: a picture of 512 pixels a side has 256 entries on small
// pages, one on a huge page. Used on both sides of the image helper, so it is a header alone.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace quiverleaf::HugePageMapping {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `length` rounded up to whole huge pages.
inline std::size_t rounded(std::size_t length) { return (length + kHugePage - 1) & ~(kHugePage - 1); }

// Writable memory of `length` bytes (whole huge pages), aligned to a huge page and with its pages present; null
// when it cannot be mapped. Unmapped with munmap(mapped, length).
inline void* map(std::size_t length) {
    // Room for the alignment is mapped, and what lies outside it given back.
    void* room = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(room);
    const auto aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(room, aligned - start);
    const std::size_t after = start + length + kHugePage - (aligned + length);
    if (after > 0) munmap(reinterpret_cast<void*>(aligned + length), after);
    void* mapped = reinterpret_cast<void*>(aligned);
    // Without huge pages, or without populating, the pages come as they are written.
    madvise(mapped, length, MADV_HUGEPAGE);
    madvise(mapped, length, MADV_POPULATE_WRITE);
    return mapped;
}

}  // namespace quiverleaf::HugePageMapping
