#include "Quiverleaf/ImageHelper/LibraryPagesAtFork.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <vector>

namespace quiverleaf {

namespace {

// The first address of each private mapping of a file that is not writable (code, read-only data, the loader's
// relocated tables), read before any page is made its own.
std::vector<std::uintptr_t> readOnlyFileMappings() {
    std::vector<std::uintptr_t> starts;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return starts;
    char line[PATH_MAX + 128];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0;
        char permissions[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%*[0-9a-f] %4s %*s %*s %*s %n", &start, permissions, &pathAt) != 2) continue;
        if (permissions[1] == '-' && permissions[3] == 'p' && line[pathAt] == '/') starts.push_back(start);
    }
    std::fclose(maps);
    return starts;
}

}  // namespace

std::size_t LibraryPagesAtFork::handOn() {
    // Written through the memory file, a read-only page is copied for the process as a debugger's breakpoint is,
    // without the mapping ever becoming writable.
    const int memory = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
    if (memory < 0) return 0;
    std::size_t handed = 0;
    for (const auto start : readOnlyFileMappings()) {
        char byte = 0;
        const auto at = static_cast<off_t>(start);
        if (pread(memory, &byte, 1, at) == 1 && pwrite(memory, &byte, 1, at) == 1) ++handed;
    }
    close(memory);
    return handed;
}

}  // namespace quiverleaf
