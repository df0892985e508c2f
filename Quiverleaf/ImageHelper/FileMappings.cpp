/*
 * Turns each line of /proc/self/maps into a record, dropping those without an absolute path.
 */
#include "Quiverleaf/ImageHelper/FileMappings.h"

#include <limits.h>

#include <cstdio>

namespace quiverleaf {

std::vector<FileMapping> fileMappings() {
    std::vector<FileMapping> found;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return found;
    char line[PATH_MAX + 128];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char permissions[5] = {};
        int pathAt = 0;
        // Only the addresses and permissions count towards the 3: neither skipped fields nor %n
        // do. The space before %n passes the padding, so pathAt is where the path begins, or the
        // line's end.
        if (std::sscanf(line, "%lx-%lx %4s %*s %*s %*s %n", &start, &end, permissions, &pathAt) != 3) continue;
        std::string path(line + pathAt);
        if (!path.empty() && path.back() == '\n') path.pop_back();
        // The heap, stacks and anonymous memory have no path.
        if (path.starts_with('/')) found.push_back({start, end, permissions, std::move(path)});
    }
    std::fclose(maps);
    return found;
}

}  // namespace quiverleaf
