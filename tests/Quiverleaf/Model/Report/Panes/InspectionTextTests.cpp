#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Panes/InspectionText.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {
namespace InspectionTextTests {

TEST(InspectionTextTest, FillPlaceholdersFillsEachPlaceOnceInOrder) {
    const struct {
        std::string format;
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {"%lld redirects", {"2"}, "2 redirects"},
        {"%lld · %@ → %@", {"301", "https://a.example/", "https://b.example/"},
         "301 · https://a.example/ → https://b.example/"},
        // An argument is page text: places inside it stay as they are.
        {"%@: %@", {"content", "%@ and %lld"}, "content: %@ and %lld"},
        {"%@: %@", {"itemscope", ""}, "itemscope: "},
        {"100% sure, %@", {"yes"}, "100% sure, yes"},
    };
    for (const auto& c : cases) EXPECT_EQ(fillPlaceholders(c.format, c.arguments), c.expected) << c.format;
}

TEST(InspectionTextTest, OnlyTextsTooLongForALabelAreShortened) {
    const std::string longLine(kMaximumLabelLineBytes + 1, 'A');
    std::string manyLines;
    while (manyLines.size() <= kMaximumLabelBytes) manyLines += "{\"name\": \"x\"}\n";
    // "é" is two bytes: a cut never splits it.
    const std::string accents = "a" + [] {
        std::string text;
        for (std::size_t i = 0; i < kMaximumLabelLineBytes; ++i) text += "\xC3\xA9";
        return text;
    }();
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        {"short", "https://example.com/logo.png", std::nullopt},
        {"empty", "", std::nullopt},
        {"a line of exactly the maximum", std::string(kMaximumLabelLineBytes, 'A'), std::nullopt},
        {"one byte more", longLine, std::string(kMaximumLabelLineBytes, 'A') + "\u2026"},
        {"short lines, each within bounds", "{\n" + std::string(kMaximumLabelLineBytes, ' ') + "\n}", std::nullopt},
        {"a long line after a short one", "{\n" + longLine, "{\n" + longLine.substr(0, kMaximumLabelLineBytes - 2) + "\u2026"},
        {"many short lines", manyLines, manyLines.substr(0, kMaximumLabelLineBytes) + "\u2026"},
        {"at a character boundary", accents, accents.substr(0, kMaximumLabelLineBytes - 1) + "\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortenedForLabel(c.text), c.expected) << c.name;
}

TEST(InspectionTextTest, FindTextUsesTheTextAsTyped) {
    const struct {
        std::string findText;
        std::string searchText;
        bool kept;
    } cases[] = {
        {"", "", true},
        {"", "anything", true},
        {"BREAD", "Fresh bread", true},
        {"bread ", "Fresh bread", false},  // not trimmed
        {" ", "a b", true},
        {" ", "ab", false},
        {"ÉCOLE", "une école", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(c.findText).matches(c.searchText), c.kept) << c.findText << " in " << c.searchText;
    }
}

}  // namespace InspectionTextTests
}  // namespace quiverleaf
