#include "Quiverleaf/ImageHelper/LibraryPagesAtFork.h"

#include <fcntl.h>
#include <unistd.h>

#include "Quiverleaf/ImageHelper/FileMappings.h"

namespace quiverleaf {

std::size_t LibraryPagesAtFork::handOn() {
    // Written through the memory file, a read-only page is copied for the process as a debugger's breakpoint is,
    // without the mapping ever becoming writable.
    const int memory = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
    if (memory < 0) return 0;
    std::size_t handed = 0;
    // Read before any page is made its own: code, read-only data and the loader's relocated tables.
    for (const auto& mapping : fileMappings()) {
        if (mapping.permissions[1] != '-' || mapping.permissions[3] != 'p') continue;
        char byte = 0;
        const auto at = static_cast<off_t>(mapping.start);
        if (pread(memory, &byte, 1, at) == 1 && pwrite(memory, &byte, 1, at) == 1) ++handed;
    }
    close(memory);
    return handed;
}

}  // namespace quiverleaf
