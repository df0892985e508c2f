// How the process's allocator hands freed memory back to the kernel.
#pragma once

#include <cstddef>
#include <functional>

namespace quiverbed {

// Freed heap kept for reuse before the allocator returns it to the kernel.
inline constexpr std::size_t kRetainedFreeHeapBytes = std::size_t{64} << 20;

// Heaps (arenas) the allocator spreads the process's threads over, the main thread's included. A trim gives back
// the free memory inside each heap, but of every heap except the main one it keeps the free end, which stays as
// large as that heap's last peak. The toolkit and the web engine start threads with each window and end them with
// it, and the next window's threads land on heaps no thread had filled yet: with the default of eight heaps per
// processor core, each window closed left a few more heaps holding a few megabytes each. With two, the first
// window fills both. Threads share them, which costs only while more than two allocate at once.
inline constexpr int kMaximumHeaps = 2;

// Keeps up to kRetainedFreeHeapBytes of freed heap for the next analysis instead of trimming it at once, and
// bounds the heaps to kMaximumHeaps. Analysing a large page allocates and frees tens of megabytes in blocks of
// every size; by default the allocator's trim point follows the largest block freed so far, so whether those
// pages are handed back (and faulted in again, page by page, by the next analysis) depends on the page's shape.
// On a virtual machine a fault can cost more than the work done in the page. Blocks up to half that size come
// from the heap, so they are kept too. Process-wide: call once at start-up, before a second thread allocates,
// or the allocator has already fixed its number of heaps.
void keepFreedMemoryForReuse();

// Hands the freed heap of every arena back to the kernel at once, kept bytes included. For the moment a large
// owner went (a closed window with its pages and renders), when nothing is about to reuse what it held.
void returnFreedMemory();
// Frees a large owner with release() and then hands the freed heap back as above, the free end of every heap
// included: a trim cannot shorten a heap other than the main one, but a large block freed next to its end can,
// so while release() runs, kept bytes are not kept.
void returnFreedMemory(const std::function<void()>& release);

}  // namespace quiverbed
