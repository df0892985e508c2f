#include "Quiverleaf/Model/Foundation/OneLineValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quiverleaf {
namespace {

TEST(OneLineValueTest, KeepsShortValuesAndShortensLongOnesInTheMiddle) {
    struct Case {
        const char* name;
        std::string value;
        std::size_t maximum;
        std::string expected;
    };
    const std::string euro = "\u20AC";  // three bytes
    const Case cases[] = {
        {"empty", "", 10, ""},
        {"exactly at the bound", "abcdefghij", 10, "abcdefghij"},
        {"one past the bound", "abcdefghijk", 10, "abcd…ijk"},
        {"start and end kept", "https://example.com/" + std::string(100, 'x') + "/end", 30,
         "https://exampl…xxxxxxxxx/end"},
        {"never cuts a character at the start", euro + euro + euro + euro + "abcdefgh", 13, euro + "…defgh"},
        {"never cuts a character at the end", "abcdefgh" + euro + euro + euro + euro, 13, "abcde…" + euro},
        {"a bound too small for anything but the mark", "abcdef", 2, "…"},
    };
    for (const auto& test : cases) {
        const auto shortened = shortenedInTheMiddle(test.value, test.maximum);
        EXPECT_EQ(shortened, test.expected) << test.name;
        EXPECT_LE(shortened.size(), std::max<std::size_t>(test.maximum, 3)) << test.name;
    }
}

TEST(OneLineValueTest, ATenThousandCharacterAddressIsBoundedForALabel) {
    const std::string address = "https://example.com/?q=" + std::string(10000, 'a') + "&end=1";
    const auto shown = shortenedInTheMiddle(address);
    EXPECT_EQ(shown.size(), kMaximumOneLineBytes);
    EXPECT_TRUE(shown.starts_with("https://example.com/?q=aaa"));
    EXPECT_TRUE(shown.ends_with("aaa&end=1"));
}

TEST(OneLineValueTest, KeepsShortTextsAndEndsLongOnesWithAnEllipsis) {
    struct Case {
        const char* name;
        std::string value;
        std::size_t maximum;
        std::string expected;
    };
    const std::string euro = "\u20AC";  // three bytes
    const Case cases[] = {
        {"empty", "", 10, ""},
        {"exactly at the bound", "abcdefghij", 10, "abcdefghij"},
        {"one past the bound", "abcdefghijk", 10, "abcdefg…"},
        {"never cuts a character", "abcde" + euro + euro + "xyz", 10, "abcde…"},
        {"a bound too small for anything but the mark", "abcdef", 2, "…"},
    };
    for (const auto& test : cases) {
        const auto shortened = shortenedAtTheEnd(test.value, test.maximum);
        EXPECT_EQ(shortened, test.expected) << test.name;
        EXPECT_LE(shortened.size(), std::max<std::size_t>(test.maximum, 3)) << test.name;
    }
    const auto title = shortenedAtTheEnd(std::string(100000, 'x'));
    EXPECT_EQ(title.size(), kMaximumWrappedBytes);
}

TEST(OneLineValueTest, AWrappedTextKeepsItsWordsAndTheStartOfLongRuns) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string run = std::string(kMaximumUnbrokenBytes, 'x');
    const std::string longRun = "https://example.com/" + std::string(1000, 'a') + "/end";
    const Case cases[] = {
        {"words", "a title of some words", "a title of some words"},
        {"a run at the bound", "see " + run + " here", "see " + run + " here"},
        {"a run one past the bound", "see " + run + "y here", "see " + shortenedAtTheEnd(run + "y", kMaximumUnbrokenBytes) + " here"},
        {"an address inside a message", "Could not load " + longRun + ".\nTry again.",
         "Could not load " + shortenedAtTheEnd(longRun + ".", kMaximumUnbrokenBytes) + "\nTry again."},
    };
    for (const auto& test : cases) EXPECT_EQ(shortenedForWrapping(test.text), test.expected) << test.name;

    std::string description;
    while (description.size() < 100000) description += "lorem ipsum dolor sit amet ";
    const auto shown = shortenedForWrapping(description);
    EXPECT_LE(shown.size(), kMaximumWrappedBytes);
    EXPECT_TRUE(shown.starts_with("lorem ipsum dolor sit amet lorem"));
}

}  // namespace
}  // namespace quiverleaf
