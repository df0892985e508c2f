#include "Quiverleaf/ImageHelper/CodeOnHugePages.h"

#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Quiverleaf/ImageHelper/FileMappings.h"
#include "Quiverleaf/Platform/Images/HugePageMapping.h"

namespace quiverleaf {

namespace {

constexpr std::size_t kHugePage = HugePageMapping::kHugePage;
// MADV_COLLAPSE, not yet in every C library's headers.
constexpr int kCollapse = 25;

struct Range {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

std::string ownProgram() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && length < static_cast<ssize_t>(sizeof path) ? std::string(path, static_cast<std::size_t>(length))
                                                                    : std::string();
}

// The C library and the loader hold the calls that move; this program holds the code that makes them.
bool movesItself(std::string_view path, const std::string& program) {
    const auto name = path.substr(path.rfind('/') + 1);
    return path == program || name.starts_with("libc.so") || name.starts_with("ld-linux");
}

// The whole huge pages inside the executable mappings of files that may move, read before any moves.
std::vector<Range> movableRanges() {
    std::vector<Range> ranges;
    const std::string program = ownProgram();
    for (const auto& mapping : fileMappings()) {
        if (mapping.permissions != "r-xp" || movesItself(mapping.path, program)) continue;
        const std::uintptr_t first = (mapping.start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = mapping.end & ~(kHugePage - 1);
        if (last > first) ranges.push_back({first, last});
    }
    return ranges;
}

// The code copied onto huge pages that then take its place, at the same addresses. False, with nothing changed,
// when the copy could not be made on huge pages.
bool moveOntoHugePages(const Range& range) {
    const std::size_t length = range.end - range.start;
    void* copy = HugePageMapping::map(length);
    if (!copy) return false;
    std::memcpy(copy, reinterpret_cast<const void*>(range.start), length);
    // Made huge now, or given up: this kernel or this moment lends none.
    if (madvise(copy, length, kCollapse) != 0 || mprotect(copy, length, PROT_READ | PROT_EXEC) != 0 ||
        mremap(copy, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(range.start)) ==
            MAP_FAILED) {
        munmap(copy, length);
        return false;
    }
    return true;
}

}  // namespace

std::size_t CodeOnHugePages::move() {
    std::size_t moved = 0;
    for (const auto& range : movableRanges()) {
        if (moveOntoHugePages(range)) moved += range.end - range.start;
    }
    return moved;
}

}  // namespace quiverleaf
