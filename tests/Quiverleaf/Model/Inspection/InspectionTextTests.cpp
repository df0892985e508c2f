/*
 * Table tests for two text helpers: fillPlaceholders, which puts arguments into a format's places,
 * and FindText, which decides whether a text is kept for what was typed in a find field.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Inspection/InspectionText.h"
#include "Quiverleaf/Model/Inspector/InterfaceFormat.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {
namespace InspectionTextTests {

// Both %lld and %@ take the next string argument, an empty one still uses up its place, and a
// percent sign that starts neither stays as written.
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

// Case is ignored, accented letters included, and empty find text keeps everything. Spaces count:
// a single space matches "a b" but not "ab".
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
