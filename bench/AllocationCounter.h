// Peak memory of a stretch of code, two ways: heap bytes allocated, counted by the bench binary's own operator
// new and delete (reserved but untouched capacity counts too), and resident bytes, from the kernel's high-water
// mark (only touched pages count). Counting is off unless a PeakAllocation is alive; one thread at a time.
#pragma once

#include <cstddef>

namespace quiverbed::bench {

class PeakAllocation {
public:
    PeakAllocation();
    ~PeakAllocation();
    PeakAllocation(const PeakAllocation&) = delete;
    PeakAllocation& operator=(const PeakAllocation&) = delete;

    // The most bytes held at once since construction, beyond what was held before.
    std::size_t peakBytes() const;
    // The bytes held now beyond what was held at construction (allocated since and not yet freed).
    std::size_t retainedBytes() const;
    // The process's peak resident size since construction, beyond its resident size then; 0 where the kernel
    // does not let the high-water mark be reset.
    std::size_t peakResidentBytes() const;

private:
    std::size_t startResidentBytes_ = 0;
    bool residentMarkReset_ = false;
};

}  // namespace quiverbed::bench
