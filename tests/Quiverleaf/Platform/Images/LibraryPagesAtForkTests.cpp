#include "Quiverleaf/ImageHelper/LibraryPagesAtFork.h"
#include "Quiverleaf/ImageHelper/FileMappings.h"

#include <limits.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace LibraryPagesAtForkTests {

const std::uintptr_t kPage = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));

// The page faults a forked process takes reading a byte of each page from `start` to `end`.
long faultsReadingInForkedProcess(std::uintptr_t start, std::uintptr_t end) {
    int pipes[2];
    if (pipe(pipes) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        rusage after{};
        // The stack pages the counting writes are copied first.
        getrusage(RUSAGE_SELF, &after);
        getrusage(RUSAGE_SELF, &before);
        unsigned sum = 0;
        for (std::uintptr_t page = start; page < end; page += kPage) sum += *reinterpret_cast<volatile const unsigned char*>(page);
        getrusage(RUSAGE_SELF, &after);
        const long faults = after.ru_minflt - before.ru_minflt + static_cast<long>(sum & 0);
        _exit(write(pipes[1], &faults, sizeof faults) == sizeof faults ? 0 : 1);
    }
    close(pipes[1]);
    long faults = -1;
    if (read(pipes[0], &faults, sizeof faults) != sizeof faults) faults = -1;
    close(pipes[0]);
    waitpid(child, nullptr, 0);
    return faults;
}

// A forked process finds the pages of a library's code that its parent read mapped already (without the hand-on,
// it faults them in again, sixteen at a time), and no mapping became writable or was split on the way.
TEST(LibraryPagesAtForkTest, AForkedProcessFindsTheLibraryPagesItsParentReadWithNothingMadeWritable) {
    const auto before = fileMappings();
    char program[PATH_MAX] = {};
    (void)!readlink("/proc/self/exe", program, sizeof program - 1);
    const auto library = std::max_element(before.begin(), before.end(), [&](const FileMapping& one, const FileMapping& other) {
        auto size = [&](const FileMapping& mapping) {
            const bool code = mapping.permissions == "r-xp" && mapping.path != program;
            return code ? mapping.end - mapping.start : 0;
        };
        return size(one) < size(other);
    });
    ASSERT_NE(library, before.end());
    const std::uintptr_t end = std::min(library->end, library->start + 256 * kPage);
    unsigned sum = 0;
    for (std::uintptr_t page = library->start; page < end; page += kPage) sum += *reinterpret_cast<volatile const unsigned char*>(page);
    (void)sum;

    EXPECT_GT(LibraryPagesAtFork::handOn(), 0u);
    EXPECT_EQ(faultsReadingInForkedProcess(library->start, end), 0) << library->path;
    EXPECT_EQ(fileMappings(), before);
}

}  // namespace LibraryPagesAtForkTests
}  // namespace quiverleaf
