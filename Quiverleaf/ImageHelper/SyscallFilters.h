// The seccomp filters of the image helper, built once by the server. The server loads the first on itself before
// it serves, so that every image's process inherits it already loaded: what an image may call, and the few calls
// the server makes besides. Each image's process then loads a small one that asks the server about each thread it
// starts and refuses the server's own calls again.
#pragma once

#include <linux/filter.h>

#include <vector>

namespace quiverleaf {

struct SyscallFilters {
    // Reads, maps and threads stay allowed (libraries, loaders and fonts are read lazily); the rest is refused with
    // EPERM rather than killing, so that a library that probes gets an answer.
    std::vector<sock_filter> server;
    // Each clone of a thread is a notification its listener answers (see ForkServer); what the server's filter
    // allows only for the server's sake is refused, but for the hand-over of that listener.
    std::vector<sock_filter> image;

    // Empty filters when one could not be built. `handOver`: the socket on which an image's process hands its
    // listener to the server.
    static SyscallFilters build(int handOver);
    bool built() const { return !server.empty() && !image.empty(); }

    // In the server, once: loads the server's filter. False when it could not.
    bool confineServer() const;
    // In an image's process: loads the image's filter, hands its listener over on `handOver` and shuts that socket
    // for sending; it stays open, so that no other socket takes its number. False when any step fails.
    bool load(int handOver) const;
};

}  // namespace quiverleaf
