#include "Quiverleaf/App/AllocatorPolicy.h"

#include <malloc.h>

namespace quiverleaf {

void keepFreedMemoryForReuse() {
    mallopt(M_ARENA_MAX, kMaximumHeaps);
    // Setting one threshold stops the allocator adjusting the other, so both are set.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kRetainedFreeHeapBytes / 2));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedFreeHeapBytes));
}

void returnFreedMemory(const std::function<void()>& freeing) {
    mallopt(M_TRIM_THRESHOLD, 0);
    freeing();
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedFreeHeapBytes));
    malloc_trim(0);
}

}  // namespace quiverleaf
