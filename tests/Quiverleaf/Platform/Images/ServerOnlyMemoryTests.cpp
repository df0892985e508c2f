#include "Quiverleaf/ImageHelper/ServerOnlyMemory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace ServerOnlyMemoryTests {

// What a forked process finds at an address: 0 when it can read it, 1 when it is not mapped there.
int readableInForkedProcess(const void* address) {
    const pid_t child = fork();
    if (child == 0) {
        int pipes[2];
        if (pipe(pipes) != 0) _exit(2);
        // The kernel reads the byte, so an address not mapped is an error rather than a crash.
        const ssize_t written = write(pipes[1], address, 1);
        _exit(written == 1 ? 0 : (errno == EFAULT ? 1 : 2));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerOnlyMemoryTest, TheServersTablesStayOutOfAForkedProcessAndKeepTheirValuesInTheServer) {
    std::vector<int, ServerOnlyAllocator<int>> table;
    table.reserve(1000);
    for (int value = 0; value < 1000; ++value) table.push_back(value);
    std::vector<int> ordinary(1000, 7);

    EXPECT_EQ(readableInForkedProcess(table.data()), 1);
    EXPECT_EQ(readableInForkedProcess(table.data() + 999), 1);
    EXPECT_EQ(readableInForkedProcess(ordinary.data()), 0);
    EXPECT_EQ(table[999], 999);
    // Grown beyond its room, it moves to another mapping, which stays out too.
    table.resize(5000, 3);
    EXPECT_EQ(readableInForkedProcess(table.data() + 4999), 1);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[4999], 3);
}

}  // namespace ServerOnlyMemoryTests
}  // namespace quiverleaf
