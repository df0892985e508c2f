/*
 * Checks the words a reader sees for an image's alternative text: a missing and an empty attribute
 * get descriptions of their own, and a text is shown as stored.
 */
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"

#include <gtest/gtest.h>

namespace quiverleaf {
namespace AlternativeTextDescriptionTests {

using AlternativeText = quiverbed::ImageOccurrence::AlternativeText;

TEST(AlternativeTextDescription, NamesMissingAndEmptyAndKeepsTextAsStored) {
    struct Case {
        AlternativeText alt;
        std::string expected;
    };
    const Case cases[] = {
        {{AlternativeText::Missing{}}, "Missing alt attribute"},
        {{AlternativeText::Empty{}}, "Empty alt \u00b7 may be decorative"},
        {{AlternativeText::Text{"  A red bicycle "}}, "  A red bicycle "},
    };
    // The outer spaces of the text case have to survive, so trimming would fail here.
    for (const auto& testCase : cases) EXPECT_EQ(readerDescription(testCase.alt), testCase.expected);
}

}  // namespace AlternativeTextDescriptionTests
} // namespace quiverleaf
