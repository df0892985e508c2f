/*
 * Runs the choice of a processor for a process through a table of cases, checking both the
 * processor returned and the turn, which choose updates through its reference argument.
 */
#include "Quiverleaf/ImageHelper/ProcessorChoice.h"

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quiverleaf {
namespace ProcessorChoiceTests {

cpu_set_t processors(std::initializer_list<int> numbers) {
    cpu_set_t set;
    // A cpu_set_t starts with whatever its memory held, so it is cleared before the bits are set.
    CPU_ZERO(&set);
    for (int number : numbers) CPU_SET(number, &set);
    return set;
}

TEST(ProcessorChoiceTest, AProcessStaysWhereItStartedUnlessAnotherImageKeepsToThatProcessor) {
    struct Case {
        std::string name;
        int current;
        std::set<int> taken;
        int turn;
        int chosen;
        int turnAfter;
    };
    const cpu_set_t allowed = processors({0, 1, 2, 4});
    // The turn moves just when a search finds a processor, to one past it: with 1 taken and the
    // turn at 5, the search wraps to 0 and leaves 1.
    const std::vector<Case> cases = {
        {"free where it runs", 2, {0, 1}, 0, 2, 0},
        {"taken: the next free from the turn", 1, {1}, 1, 2, 3},
        {"the turn wraps past the last allowed", 1, {1}, 5, 0, 1},
        {"skips taken and not allowed ones", 0, {0, 1, 2}, 0, 4, 5},
        {"started where it may not run", 3, {}, 3, 4, 5},
        {"all taken: where it runs", 1, {0, 1, 2, 4}, 0, 1, 0},
        {"all taken and started where it may not run: none", 3, {0, 1, 2, 4}, 0, -1, 0},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        int turn = one.turn;
        EXPECT_EQ(ProcessorChoice::choose(one.current, allowed, [&](int processor) { return one.taken.count(processor) > 0; },
                                          turn),
                  one.chosen);
        EXPECT_EQ(turn, one.turnAfter);
    }
}

}  // namespace ProcessorChoiceTests
}  // namespace quiverleaf
