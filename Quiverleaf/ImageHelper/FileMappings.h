// The mappings of files in this process's memory, as its memory map lists them: what the image servers read before
// they rearrange their libraries' pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quiverleaf {

struct FileMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // As the map writes them: "r-xp" is private code.
    std::string permissions;
    std::string path;
    bool operator==(const FileMapping&) const = default;
};

// Only mappings of files (a path), in address order; none when the map cannot be read.
std::vector<FileMapping> fileMappings();

}  // namespace quiverleaf
