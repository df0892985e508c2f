// The two seccomp filters an image's process loads before it reads an image's bytes: one that asks the server
// about each thread the process starts, and one that refuses everything that reaches outside the process. Built
// once by the server, so that each image's process only loads them.
#pragma once

#include <linux/filter.h>

#include <vector>

namespace quiverleaf {

struct SyscallFilters {
    // Each clone of a thread is a notification its listener answers (see ThreadRequests).
    std::vector<sock_filter> threadRequests;
    // Reads, maps and threads stay allowed (libraries, loaders and fonts are read lazily); the rest is refused with
    // EPERM rather than killing, so that a library that probes gets an answer.
    std::vector<sock_filter> refusals;

    // Empty filters when one could not be built.
    static SyscallFilters build();
    bool built() const { return !threadRequests.empty() && !refusals.empty(); }

    // Loads the filter that asks about threads, hands its listener over on `handOver` (then closed), and loads the
    // one that refuses the rest, which allows no descriptor to be sent. False when any step fails.
    bool load(int handOver) const;
};

}  // namespace quiverleaf
