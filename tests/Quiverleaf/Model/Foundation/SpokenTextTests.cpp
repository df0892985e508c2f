#include <gtest/gtest.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"

namespace quiverleaf {

// The isolates that keep a right-to-left run in its place on screen are not said; every other character is.
TEST(SpokenText, LeavesOutDirectionIsolatesOnly) {
    const struct {
        const char* name;
        std::string text;
        std::string spoken;
    } cases[] = {
        {"plain text", "Watering the garden", "Watering the garden"},
        {"an isolated right-to-left run", "See \u2067\u05e9\u05dc\u05d5\u05dd\u2069 here", "See \u05e9\u05dc\u05d5\u05dd here"},
        {"every isolate", "\u2066a\u2069\u2067b\u2069\u2068c\u2069", "abc"},
        {"neighbouring marks stay", "\u200fa\u2065\u206a", "\u200fa\u2065\u206a"},
        {"a cut sequence at the end", "a\xE2\x81", "a\xE2\x81"},
        {"empty", "", ""},
    };
    for (const auto& testCase : cases) EXPECT_EQ(spokenText(testCase.text), testCase.spoken) << testCase.name;
}

}  // namespace quiverleaf
