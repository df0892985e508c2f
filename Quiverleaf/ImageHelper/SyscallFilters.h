// The seccomp filters of the image helper, built once by the server. The server loads the first on itself before
// it serves, so that every image's process inherits it already loaded: what an image may call, and the few calls
// the server makes besides. Each image's process then loads two small ones: one that asks the server about each
// thread it starts, and one that refuses the server's own calls again.
#pragma once

#include <linux/filter.h>

#include <vector>

namespace quiverleaf {

struct SyscallFilters {
    // Reads, maps and threads stay allowed (libraries, loaders and fonts are read lazily); the rest is refused with
    // EPERM rather than killing, so that a library that probes gets an answer.
    std::vector<sock_filter> server;
    // Each clone of a thread is a notification its listener answers (see ThreadRequests).
    std::vector<sock_filter> threadRequests;
    // What the server's filter allows only for the server's sake, refused.
    std::vector<sock_filter> serverCalls;

    // Empty filters when one could not be built.
    static SyscallFilters build();
    bool built() const { return !server.empty() && !threadRequests.empty() && !serverCalls.empty(); }

    // In the server, once: loads the server's filter. False when it could not.
    bool confineServer() const;
    // In an image's process: loads the filter that asks about threads, hands its listener over on `handOver` (then
    // closed), and loads the one that refuses the server's calls, so that no descriptor can be sent after. False
    // when any step fails.
    bool load(int handOver) const;
};

}  // namespace quiverleaf
