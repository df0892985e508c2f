// How the process's allocator hands freed memory back to the kernel.
#pragma once

#include <cstddef>

namespace quiverbed {

// Freed heap kept for reuse before the allocator returns it to the kernel.
inline constexpr std::size_t kRetainedFreeHeapBytes = std::size_t{64} << 20;

// Keeps up to kRetainedFreeHeapBytes of freed heap for the next analysis instead of trimming it at once.
// Analysing a large page allocates and frees tens of megabytes in blocks of every size; by default the
// allocator's trim point follows the largest block freed so far, so whether those pages are handed back (and
// faulted in again, page by page, by the next analysis) depends on the page's shape. On a virtual machine a
// fault can cost more than the work done in the page. Blocks up to half that size come from the heap, so they
// are kept too. Process-wide: call once at start-up, before other threads allocate.
void keepFreedMemoryForReuse();

// Hands the freed heap of every arena back to the kernel at once, kept bytes included. For the moment a large
// owner went (a closed window with its pages and renders), when nothing is about to reuse what it held.
void returnFreedMemory();

}  // namespace quiverbed
