#include "Quiverleaf/App/AllocatorPolicy.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "QuiverbedCore/System/AddressSanitizer.h"
#include "Quiverleaf/Support/AllocatorHeaps.h"

namespace {

using quiverleaf::testing::heapCount;

constexpr bool kSanitized = quiverbed::kBuiltWithAddressSanitizer;

// Threads that each hold a block until all hold one, as a window's and the web engine's threads do at once.
void allocateOnThreadsAtOnce(int count) {
    std::barrier allHold(count);
    std::vector<std::jthread> threads;
    for (int n = 0; n < count; ++n) {
        threads.emplace_back([&allHold] {
            void* block = std::malloc(std::size_t{1} << 20);
            allHold.arrive_and_wait();
            std::free(block);
        });
    }
}

TEST(AllocatorPolicy, ThreadsShareTheBoundedHeaps) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: the allocator fixes its number of heaps when a second thread first allocates, which
    // the tests before this one may have done.
    EXPECT_EXIT(
        {
            quiverleaf::keepFreedMemoryForReuse();
            allocateOnThreadsAtOnce(8);
            const int heaps = heapCount();
            std::fprintf(stderr, "heaps: %d\n", heaps);
            std::_Exit(heaps >= 1 && heaps <= quiverleaf::kMaximumHeaps ? 0 : 1);
        },
        testing::ExitedWithCode(0), "heaps: ");
}

}  // namespace
