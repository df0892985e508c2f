// Which processor a new image's process keeps to. A decoder sizes its thread pool by the processors it may run on,
// and images drawn at once should share the machine rather than wait for one processor; but a process moved once
// it has started costs more than a small image's whole decoding on a virtual machine (its caches, and every later
// change of its memory told to the processor it left). So it stays where the system started it whenever no other
// image's process keeps to that processor.
#pragma once

#include <sched.h>

namespace quiverleaf::ProcessorChoice {

// Among `allowed`: `current`, the processor the process runs on, unless `taken(current)` says another image's
// process keeps to it; else the next one not taken from `turn` on, and `turn` moves past it. When every allowed one
// is taken, `current`, or -1 (none) when it is not allowed.
template <typename Taken>
int choose(int current, const cpu_set_t& allowed, Taken&& taken, int& turn) {
    const bool currentAllowed = current >= 0 && current < CPU_SETSIZE && CPU_ISSET(current, &allowed);
    if (currentAllowed && !taken(current)) return current;
    for (int step = 0; step < CPU_SETSIZE; ++step) {
        const int processor = (turn + step) % CPU_SETSIZE;
        if (CPU_ISSET(processor, &allowed) && !taken(processor)) {
            turn = processor + 1;
            return processor;
        }
    }
    return currentAllowed ? current : -1;
}

}  // namespace quiverleaf::ProcessorChoice
