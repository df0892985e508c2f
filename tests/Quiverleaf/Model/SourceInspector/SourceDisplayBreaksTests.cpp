/*
 * Checks where long source lines are broken for display and how the text then shown is put
 * together. The first group covers the break positions alone, the second the finished text with
 * line breaks inserted, NUL bytes replaced by a visible symbol, and the offsets of both. Positions
 * in the first group count bytes, those in the second count characters of the shown text.
 */
#include "Quiverleaf/Model/SourceInspector/SourceDisplayBreaks.h"

#include <gtest/gtest.h>

#include <string>

namespace quiverleaf {
namespace SourceDisplayBreaksTests {

struct BreakCase {
    const char* name;
    std::string text;
    std::size_t maximum;
    // Byte offsets from the start of the whole text, each naming the first byte after a break.
    std::vector<std::size_t> expected;
};

class DisplayBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(DisplayBreaks, FallWhereAWrapWould) {
    EXPECT_EQ(sourceDisplayBreaks(GetParam().text, GetParam().maximum), GetParam().expected);
}

// Two-byte "é" repeated: a break never falls inside one.
const std::string kAccents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";

// A break goes after the last tag end or white space within the maximum, if that lies in the
// second half. In "<a>bc<d>efghijklm" the second tag ends at 8, so the break is there; with only
// "<a>", ending at 3, the line is cut at the full 10. Five two-byte accents with a maximum of 5
// break at 4 and 8. A second line that starts at 13 breaks at 23.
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

struct ShownCase {
    const char* name;
    // Sources with a NUL are written with the s suffix, which keeps the literal's full length;
    // conversion from a plain literal would stop at the first NUL.
    std::string source;
    std::size_t maximum;
    SourceDisplayText expected;
};

class DisplayText : public ::testing::TestWithParam<ShownCase> {};

TEST_P(DisplayText, MarksEveryBreakAndNulByCharacter) {
    EXPECT_EQ(sourceDisplayText(GetParam().source, GetParam().maximum), GetParam().expected);
}

using namespace std::string_literals;
const std::string kNul = std::string(kNulReplacement);

// In the last case the break is at 10, where the inserted line break itself stands. The two
// remaining letters take 11 and 12, so the symbol is at 13, although the NUL was at 12 in the
// source.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayText,
    ::testing::Values(ShownCase{"PlainTextAsItIs", "<p>ab</p>", 10, {"<p>ab</p>", {}, {}}},
                      ShownCase{"NulShownAsItsSymbol", "<p>a\0b</p>"s, 20, {"<p>a" + kNul + "b</p>", {}, {4}}},
                      ShownCase{"NulsInARow", "\0\0"s, 20, {kNul + kNul, {}, {0, 1}}},
                      // Offsets count characters: "é" is two bytes and one character.
                      ShownCase{"OffsetsAfterWideCharacters", "\xC3\xA9\0"s, 20, {"\xC3\xA9" + kNul, {}, {1}}},
                      ShownCase{"BreakThenNul", std::string(12, 'x') + "\0"s, 10,
                                {std::string(10, 'x') + "\nxx" + kNul, {10}, {13}}}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace SourceDisplayBreaksTests
}  // namespace quiverleaf
