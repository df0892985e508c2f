// Memory the server keeps out of its images' processes: each allocation is a mapping of its own that a fork leaves
// out. What the server writes between forks (its table of processes, what it polls, its thread requests) is then
// no page it shares with an image's process, so writing it copies nothing, and no image's process reads it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <new>

namespace quiverleaf {

template <typename T>
struct ServerOnlyAllocator {
    using value_type = T;

    ServerOnlyAllocator() = default;
    template <typename U>
    ServerOnlyAllocator(const ServerOnlyAllocator<U>&) {}

    // One mapping for each allocation: the server's containers reserve their room once.
    T* allocate(std::size_t count) {
        void* mapped = mmap(nullptr, bytesFor(count), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        if (madvise(mapped, bytesFor(count), MADV_DONTFORK) != 0) {
            munmap(mapped, bytesFor(count));
            throw std::bad_alloc();
        }
        return static_cast<T*>(mapped);
    }
    void deallocate(T* pointer, std::size_t count) { munmap(pointer, bytesFor(count)); }

    template <typename U>
    bool operator==(const ServerOnlyAllocator<U>&) const {
        return true;
    }

private:
    static std::size_t bytesFor(std::size_t count) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return std::max<std::size_t>(1, (count * sizeof(T) + page - 1) / page) * page;
    }
};

}  // namespace quiverleaf
