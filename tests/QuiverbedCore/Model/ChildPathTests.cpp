#include "QuiverbedCore/Model/ChildPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace quiverbed {
namespace ChildPathTests {

using Indexes = std::vector<std::int64_t>;

// Paths made three ways must agree: from their indexes, one step at a time, and by a builder that shares
// one block between a whole tree's paths (and copies in a parent from another block).
TEST(ChildPath, PathsMadeFromIndexesStepsOrABuilderAgree) {
    ChildPath::Builder builder(2);  // grows past its first block while paths are out
    const ChildPath root = builder.appending({}, 0);
    const ChildPath a = builder.appending(root, 3);
    const ChildPath b = builder.appending(a, 1);
    const ChildPath sibling = builder.appending(root, 4);
    const ChildPath foreign = builder.appending(ChildPath{0, 3}, 1);

    struct Case {
        ChildPath path;
        Indexes indexes;
    };
    const std::vector<Case> cases = {
        {ChildPath{}, {}},
        {root, {0}},
        {a, {0, 3}},
        {b, {0, 3, 1}},
        {sibling, {0, 4}},
        {foreign, {0, 3, 1}},
        {ChildPath{0, 3}.appending(1).appending(7), {0, 3, 1, 7}},
        {ChildPath({}).appending(5), {5}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::PrintToString(row.indexes));
        EXPECT_EQ(row.path.indexes(), row.indexes);
        EXPECT_EQ(row.path.size(), row.indexes.size());
        EXPECT_EQ(row.path.empty(), row.indexes.empty());
        if (!row.indexes.empty()) {
            EXPECT_EQ(row.path.back(), row.indexes.back());
        }
        EXPECT_EQ(row.path, ChildPath(row.indexes));
    }
    EXPECT_EQ(b, foreign);
    EXPECT_NE(a, sibling);
    EXPECT_NE(a, b);
}

TEST(ChildPath, StartsWithItsAncestorsOnlyWhicheverBlockHoldsThem) {
    ChildPath::Builder builder(8);
    const ChildPath root = builder.appending({}, 0);
    const ChildPath a = builder.appending(root, 3);
    const ChildPath b = builder.appending(a, 1);
    const ChildPath cousin = builder.appending(builder.appending(root, 4), 1);

    struct Case {
        ChildPath path;
        ChildPath prefix;
        bool expected;
    };
    const std::vector<Case> cases = {
        {b, a, true},
        {b, b, true},
        {b, root, true},
        {b, ChildPath{}, true},
        {b, ChildPath{0, 3}, true},       // equal steps in another block
        {ChildPath{0, 3, 1}, a, true},
        {a, b, false},                    // longer than the path
        {cousin, a, false},
        {b, ChildPath{0, 4}, false},
        {ChildPath{1, 3, 1}, ChildPath{0, 3}, false},
        {ChildPath{}, ChildPath{}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::PrintToString(row.path.indexes()) + " / " +
                     ::testing::PrintToString(row.prefix.indexes()));
        EXPECT_EQ(row.path.startsWith(row.prefix), row.expected);
    }
}

// Every path keeps its steps alive: the builder and the other paths may go first, in any order.
TEST(ChildPath, OutlivesItsBuilderAndTheOtherPaths) {
    ChildPath kept;
    ChildPath assigned = ChildPath{9};
    {
        ChildPath::Builder builder(4);
        ChildPath path = builder.appending({}, 0);
        for (std::int64_t i = 1; i < 100; ++i) path = builder.appending(path, i);
        kept = path;
        assigned = std::move(path);
        assigned = assigned;  // self-assignment keeps the steps
    }
    Indexes expected(100);
    for (std::int64_t i = 0; i < 100; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(kept.indexes(), expected);
    EXPECT_EQ(assigned, kept);
}

// A lent path lives on its keeper's count alone; copies of it, and paths it is assigned over, keep their own.
TEST(ChildPath, LentPathsLiveWhileTheirKeeperDoesAndTheirCopiesOnTheirOwn) {
    ChildPath copied;
    ChildPath overwritten = ChildPath{9};
    {
        std::vector<ChildPath> lent;
        ChildPath keeper;
        {
            ChildPath::Builder builder(2);  // grows while paths are lent
            lent.push_back(builder.lending({}, 0));
            for (std::int64_t i = 1; i < 50; ++i) lent.push_back(builder.lending(lent.back(), i));
            keeper = builder.keeper();
        }
        EXPECT_EQ(lent.back().size(), 50u);
        EXPECT_EQ(lent[2], (ChildPath{0, 1, 2}));
        copied = lent.back();
        ChildPath moved = std::move(lent[3]);  // still lent: dies with the rest without a count to give back
        EXPECT_EQ(moved, (ChildPath{0, 1, 2, 3}));
        lent[4] = overwritten;  // a lent slot assigned a counted path counts from then on
        overwritten = lent[5];
        EXPECT_EQ(lent[4], ChildPath{9});
    }
    EXPECT_EQ(copied.size(), 50u);
    EXPECT_EQ(copied.back(), 49);
    EXPECT_EQ(overwritten, (ChildPath{0, 1, 2, 3, 4, 5}));
    ChildPath::Builder empty(1);
    EXPECT_TRUE(empty.keeper().empty());
}

// Copies of one path are released on many threads at once; a sanitizer build shows a race or a double free.
TEST(ChildPath, CopiesSharedAcrossThreadsReleaseTheirStepsOnce) {
    ChildPath shared;
    {
        ChildPath::Builder builder(3);
        shared = builder.appending(builder.appending({}, 0), 2);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy = shared]() mutable {
            for (int i = 0; i < 1000; ++i) {
                ChildPath again = copy;
                copy = again;
            }
        });
    }
    shared = ChildPath{};
    for (auto& thread : threads) thread.join();
}

// Release walks no steps, so a path as deep as any page allows is let go without deep recursion.
TEST(ChildPath, ReleasesVeryDeepPathsWithoutRecursion) {
    ChildPath::Builder builder(1);
    ChildPath path;
    for (std::int64_t i = 0; i < 1'000'000; ++i) path = builder.appending(path, i);
    EXPECT_EQ(path.size(), 1'000'000u);
}

}  // namespace ChildPathTests
}  // namespace quiverbed
