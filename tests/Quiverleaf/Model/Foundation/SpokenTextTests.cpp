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

// A menu named after its row reads the row's first words whole, and no mark that only steers direction.
TEST(SpokenText, TitlesEndAfterAWholeWord) {
    const struct {
        const char* name;
        std::string text;
        std::size_t maximumBytes;
        std::string title;
    } cases[] = {
        {"short enough", "Inspect source evidence", 45, "Inspect source evidence"},
        {"exactly as long as allowed", "abcde fghij", 11, "abcde fghij"},
        {"cut after a word, its comma left out", "Developer details: response, metadata, directives and coverage", 45,
         "Developer details: response, metadata\u2026"},
        {"isolates dropped before it is measured", "\u2067\u05e9\u05dc\u05d5\u05dd\u2069 here", 20,
         "\u05e9\u05dc\u05d5\u05dd here"},
        {"an isolated address dropped with the words cut", "Link text \u2066(https://example.com/a/b/c)\u2069", 24,
         "Link text\u2026"},
        {"no space: cut between characters", "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059", 10,
         "\u65e5\u672c\u2026"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(spokenTitle(testCase.text, testCase.maximumBytes), testCase.title) << testCase.name;
}

// A place or a detail read after a text that ends its own sentence gets no second full stop.
TEST(SpokenText, SentencesJoinWithOneFullStop) {
    const struct {
        const char* name;
        std::string first;
        std::string second;
        std::string spoken;
    } cases[] = {
        {"no mark", "Confirm first", "Row 3 of 9", "Confirm first. Row 3 of 9"},
        {"a full stop", "Indexing is prohibited for this page.", "Row 3 of 9", "Indexing is prohibited for this page. Row 3 of 9"},
        {"a question, trailing space", "Is it? ", "Row 1 of 2", "Is it? Row 1 of 2"},
        {"an ellipsis", "Long text\u2026", "Row 1 of 2", "Long text\u2026 Row 1 of 2"},
        {"a Japanese full stop", "\u65e5\u672c\u3002", "Row 1 of 2", "\u65e5\u672c\u3002 Row 1 of 2"},
        {"an Arabic question mark in an isolate", "\u2067\u0645\u0627\u061F\u2069", "Row 1 of 2", "\u0645\u0627\u061F Row 1 of 2"},
        {"first empty", "", "Row 1 of 2", "Row 1 of 2"},
        {"second empty", "Level 1", "", "Level 1"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(spokenSentences(testCase.first, testCase.second), testCase.spoken) << testCase.name;
}

}  // namespace quiverleaf
