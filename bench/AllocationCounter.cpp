/*
 * Replaces the global operator new and delete so that heap bytes are tallied while counting is on,
 * and reads resident sizes from /proc/self/status. PeakAllocation's constructor zeroes the tallies
 * before it turns counting on, and its destructor turns it off. The tallies are shared by the
 * whole process, so a second PeakAllocation would restart the first one's figures.
 */
#include "AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "Quiverleaf/App/AllocatorPolicy.h"

namespace {

// The benches run with the allocator policy the application sets at start-up.
const bool allocatorPolicySet = (quiverleaf::keepFreedMemoryForReuse(), true);

std::atomic<bool> counting{false};
// Signed, because a block allocated before counting began may be freed during it: freeing 100 such
// bytes first gives -100.
std::atomic<std::ptrdiff_t> heldBytes{0};
std::atomic<std::ptrdiff_t> peakHeldBytes{0};

void* allocate(std::size_t size) {
    // A request for zero bytes must still yield a non-null pointer, which malloc(0) need not
    // return.
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) throw std::bad_alloc();
    if (counting.load(std::memory_order_relaxed)) {
        // fetch_add returns the old total, so the size is added once more. The usable size is
        // counted, not the requested one, because release can ask for the same figure.
        const auto held = heldBytes.fetch_add(static_cast<std::ptrdiff_t>(malloc_usable_size(pointer))) +
                          static_cast<std::ptrdiff_t>(malloc_usable_size(pointer));
        auto peak = peakHeldBytes.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends once this total or a higher one is
        // stored.
        while (held > peak && !peakHeldBytes.compare_exchange_weak(peak, held)) {
        }
    }
    return pointer;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    if (counting.load(std::memory_order_relaxed)) {
        heldBytes.fetch_sub(static_cast<std::ptrdiff_t>(malloc_usable_size(pointer)));
    }
    std::free(pointer);
}

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
std::size_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // stoull skips the blanks and stops at the unit: "VmRSS: 2048 kB" gives 2048 * 1024 =
        // 2097152.
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size())) * 1024;
    }
    return 0;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace quiverbed::bench {

PeakAllocation::PeakAllocation() {
    // Memory freed earlier goes back to the kernel, so the parse's own pages show in the high-water mark.
    malloc_trim(0);
    residentMarkReset_ = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    startResidentBytes_ = statusBytes("VmRSS:");
    heldBytes = 0;
    peakHeldBytes = 0;
    counting = true;
}

PeakAllocation::~PeakAllocation() { counting = false; }

std::size_t PeakAllocation::peakBytes() const {
    const auto peak = peakHeldBytes.load();
    return peak > 0 ? static_cast<std::size_t>(peak) : 0;
}

std::size_t PeakAllocation::retainedBytes() const {
    const auto held = heldBytes.load();
    // Freeing older blocks can leave the tally below zero, which is reported as 0.
    return held > 0 ? static_cast<std::size_t>(held) : 0;
}

std::size_t PeakAllocation::peakResidentBytes() const {
    if (!residentMarkReset_) return 0;
    const std::size_t peak = statusBytes("VmHWM:");
    return peak > startResidentBytes_ ? peak - startResidentBytes_ : 0;
}

}  // namespace quiverbed::bench
