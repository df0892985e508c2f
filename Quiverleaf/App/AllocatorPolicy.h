// How the application's allocator keeps freed memory and when it hands it back to the kernel. Set once at
// start-up, before GTK and the web engine start their threads.
#pragma once

#include <cstddef>
#include <functional>

namespace quiverleaf {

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
// from the heap, so they are kept too. Call once at start-up, before a second thread allocates, or the allocator
// has already fixed its number of heaps; the settings never change afterwards.
void keepFreedMemoryForReuse();

// Frees a large owner with freeing() and hands the freed heap of every arena back to the kernel, kept bytes
// included: for the moment a window and what it held are gone, when nothing is about to reuse it. A trim alone
// keeps the free end of every heap but the main one, so the threshold is lowered while freeing() runs: each heap
// then shrinks as its end is freed. The threshold is the process's, so the other threads' frees meanwhile give
// back their free ends too, which a closing window is the moment for anyway.
void returnFreedMemory(const std::function<void()>& freeing);

}  // namespace quiverleaf
