#pragma once

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quiverleaf::testing {

// The allocator's heaps (arenas), as it lists them itself; each keeps the free end of its memory after a trim.
// -1 when the allocator could not be asked.
inline int heapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos; ++count) {
        rest.remove_prefix(rest.find("<heap nr=") + 1);
    }
    std::free(text);
    return count;
}

} // namespace quiverleaf::testing
