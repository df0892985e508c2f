/*
 * Runs sourceDisplayBreaks over a table of texts and maximum lengths and compares the offsets it
 * returns with the expected ones. Each row of the table becomes a test case of its own, named
 * after the row.
 */
#include "Quiverleaf/Model/Inspector/SourceDisplayBreaks.h"

#include <gtest/gtest.h>

#include <string>

namespace quiverleaf {
namespace SourceDisplayBreaksTests {

struct BreakCase {
    const char* name;
    std::string text;
    std::size_t maximum;
    // Offsets count bytes from the start of the whole text, not of the line: in
    // EveryLongLineOnItsOwn the second line starts at 13, so its break is 13 + 10 = 23.
    std::vector<std::size_t> expected;
};

class DisplayBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(DisplayBreaks, FallWhereAWrapWould) {
    EXPECT_EQ(sourceDisplayBreaks(GetParam().text, GetParam().maximum), GetParam().expected);
}

// Two-byte "é" repeated: a break never falls inside one.
const std::string kAccents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";

// The row names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayBreaks,
    ::testing::Values(BreakCase{"ShortLinesStayWhole", "<p>ab</p>\n<p>cd</p>", 10, {}},
                      BreakCase{"LineOfExactlyTheMaximum", "0123456789", 10, {}},
                      BreakCase{"AfterTheLastTagEndInTheSecondHalf", "<a>bc<d>efghijklm", 10, {8}},
                      BreakCase{"AfterWhiteSpace", "abcdef ghijkl", 10, {7}},
                      BreakCase{"TagEndInTheFirstHalfIsTooEarly", "<a>bcdefghijklm", 10, {10}},
                      BreakCase{"AtACharacterBoundary", kAccents, 5, {4, 8}},
                      BreakCase{"EveryLongLineOnItsOwn", "0123456789ab\n0123456789ab", 10, {10, 23}},
                      BreakCase{"ManyPieces", std::string(35, 'x'), 10, {10, 20, 30}}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

}  // namespace SourceDisplayBreaksTests
}  // namespace quiverleaf
