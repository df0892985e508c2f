#include "QuiverbedCore/System/AllocatorPolicy.h"

#include <malloc.h>

#include <atomic>

namespace quiverbed {
namespace {

std::atomic<bool> keepingFreedMemory{false};

}  // namespace

void keepFreedMemoryForReuse() {
    keepingFreedMemory = true;
    mallopt(M_ARENA_MAX, kMaximumHeaps);
    // Setting one threshold stops the allocator adjusting the other, so both are set.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kRetainedFreeHeapBytes / 2));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedFreeHeapBytes));
}

void returnFreedMemory() { malloc_trim(0); }

void returnFreedMemory(const std::function<void()>& release) {
    // Only where the threshold was raised: elsewhere the allocator's own moving threshold stays as it was.
    const bool lowered = keepingFreedMemory && mallopt(M_TRIM_THRESHOLD, 0) == 1;
    release();
    if (lowered) mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedFreeHeapBytes));
    malloc_trim(0);
}

}  // namespace quiverbed
