/*
 * Pins down the text helpers that work on UTF-8 strings: repair and decoding, white space, case,
 * NFC comparison and sorting, and grapheme clusters. Ill-formed bytes run through all the
 * sections, because the helpers treat them in two ways. Those that build new text by Unicode
 * rules, such as lowercasing and normalising, turn each ill-formed part into U+FFFD, while those
 * that trim, split or sort hand the original bytes back. The repair and cluster cases are
 * parameterised tables whose test bodies check several functions against one expected value, so
 * that these cannot drift apart.
 */
#include "QuiverbedCore/Text/Unicode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quiverbed {
namespace UnicodeTests {

const std::string kFFFD = "\xEF\xBF\xBD";

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// --- UTF-8 -------------------------------------------------------------------------------------------

struct RepairCase {
    const char* name;
    std::string input;
    std::string repaired;  // equal to input when the input is well-formed
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside RepairCase;
// failures then show the case name and not a dump of the struct.
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class UTF8Repair : public ::testing::TestWithParam<RepairCase> {};

// One expected string serves three checks: the repaired text, validity (the text is valid exactly
// when repair leaves it unchanged), and the scalars encoded again.
TEST_P(UTF8Repair, ReplacesEachMaximalSubpart) {
    const auto& c = GetParam();
    EXPECT_EQ(repairUTF8(c.input), c.repaired);
    EXPECT_EQ(isValidUTF8(c.input), c.input == c.repaired);
    // The decoder behind toScalars splits the bytes the same way.
    std::string reencoded;
    for (char32_t scalar : toScalars(c.input)) appendUTF8(reencoded, scalar);
    EXPECT_EQ(reencoded, c.repaired);
}

// How many U+FFFD appear depends on how far a sequence could still have become valid. E1 80 is a
// good start of a three-byte character, so "E1 80 A" gives one replacement and then A. E0 has to
// be followed by A0 to BF, so in E0 80 80 the lead fails alone and both continuation bytes fail
// after it, which gives three. The name of each row becomes part of a test name, so it has to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UTF8Repair,
    ::testing::Values(
        RepairCase{"Empty", "", ""},
        RepairCase{"ASCII", "plain text", "plain text"},
        RepairCase{"TwoByteLowest", "\xC2\x80", "\xC2\x80"},
        RepairCase{"ThreeByteLowest", "\xE0\xA0\x80", "\xE0\xA0\x80"},
        RepairCase{"LastBeforeSurrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        RepairCase{"FirstAfterSurrogates", "\xEE\x80\x80", "\xEE\x80\x80"},
        RepairCase{"FourByteLowest", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        RepairCase{"Highest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        RepairCase{"LoneContinuation", "\x80", kFFFD},
        RepairCase{"ByteFF", "a\xFF" "b", "a" + kFFFD + "b"},
        RepairCase{"OverlongTwoByte", "\xC0\x80", kFFFD + kFFFD},
        RepairCase{"OverlongTwoByteC1", "\xC1\xBF", kFFFD + kFFFD},
        RepairCase{"OverlongThreeByte", "\xE0\x80\x80", repeat(kFFFD, 3)},
        RepairCase{"OverlongFourByte", "\xF0\x80\x80", repeat(kFFFD, 3)},
        RepairCase{"Surrogate", "\xED\xA0\x80", repeat(kFFFD, 3)},
        RepairCase{"AboveMaximum", "\xF4\x90\x80\x80", repeat(kFFFD, 4)},
        RepairCase{"LeadF5", "\xF5\x80\x80\x80", repeat(kFFFD, 4)},
        RepairCase{"TruncatedThenASCII", "\xE1\x80" "A", kFFFD + "A"},
        RepairCase{"TruncatedAtEnd", "x\xF1\x80\x80", "x" + kFFFD},
        RepairCase{"TwoByteLeadThenASCII", "\xC2" "A", kFFFD + "A"},
        RepairCase{"TruncatedThenLead", "\xE1\x80\xC3\xA9", kFFFD + "\xC3\xA9"},
        // The worked example of the Unicode Standard, chapter 3 (U+FFFD substitution of maximal subparts).
        RepairCase{"StandardExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   "a" + repeat(kFFFD, 3) + "b" + kFFFD + "c" + kFFFD + kFFFD + "d"},
        // Past the eight-byte ASCII skip, and right at its edge.
        RepairCase{"AfterLongASCII", repeat("abcdefgh", 3) + "\xC3", repeat("abcdefgh", 3) + kFFFD},
        RepairCase{"InsideASCIIWord", "abcdefg\xE9hijklmnop", "abcdefg" + kFFFD + "hijklmnop"},
        RepairCase{"ValidAfterLongASCII", repeat("abcdefgh", 2) + "\xE2\x82\xAC" + repeat("abcdefgh", 2),
                   repeat("abcdefgh", 2) + "\xE2\x82\xAC" + repeat("abcdefgh", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UTF8, AppendEncodesScalarValuesAndReplacesTheRest) {
    // The values sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and
    // 10000. Surrogates and values above 10FFFF have no UTF-8 form and come out as U+FFFD.
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {U'\0', std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},           {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, kFFFD},               {0xDFFF, kFFFD},         {0x110000, kFFFD},
    };
    for (const auto& [scalar, bytes] : cases) {
        // The leading x shows that the encoder appends to the string and does not replace it.
        std::string out = "x";
        appendUTF8(out, scalar);
        EXPECT_EQ(out, "x" + bytes) << std::hex << static_cast<unsigned>(scalar);
    }
}

TEST(UTF8, ScalarsOfMixedText) {
    // One character of each encoded length, from one byte to four.
    EXPECT_EQ(toScalars("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x20AC, 0x1F600}));
}

// --- White space ---------------------------------------------------------------------------------

TEST(WhiteSpace, HTMLWhitespaceIsExactlyFiveCharacters) {
    for (char32_t c : {U'\t', U'\n', U'\f', U'\r', U' '}) EXPECT_TRUE(isHTMLWhitespace(c)) << int(c);
    // The list mixes char32_t and int, from which a plain braced list could not deduce one element
    // type, so the string type is named.
    for (char32_t c : std::u32string{U'\v', 0, U'a', 0x85, 0xA0, 0x3000})
        EXPECT_FALSE(isHTMLWhitespace(c)) << int(c);
}

// Only the ends are trimmed, so the two spaces between a and b survive. A vertical tab or a
// no-break space stops the trimming, since neither is among the five characters.
TEST(WhiteSpace, TrimHTMLWhitespace) {
    EXPECT_EQ(trimHTMLWhitespace(" \t\n\f\r a  b \r\n"), "a  b");
    EXPECT_EQ(trimHTMLWhitespace("\v a \v"), "\v a \v");
    EXPECT_EQ(trimHTMLWhitespace("\xC2\xA0" "a\xC2\xA0"), "\xC2\xA0" "a\xC2\xA0");
    EXPECT_EQ(trimHTMLWhitespace(" \n "), "");
    EXPECT_EQ(trimHTMLWhitespace(""), "");
}

TEST(WhiteSpace, UnicodeWhiteSpaceProperty) {
    for (char32_t c : std::u32string{0x09, 0x0B, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x3000})
        EXPECT_TRUE(isUnicodeWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
    // Zero-width space and BOM look blank but are not White_Space.
    for (char32_t c : std::u32string{0x41, 0x200B, 0xFEFF, 0x180E, 0x110000, 0xFFFFFFFF})
        EXPECT_FALSE(isUnicodeWhiteSpace(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpace, TrimUnicodeWhiteSpace) {
    // Trimming at the end meets the last byte of a character first, and 80 is also the last byte
    // of U+3000 (E3 80 80). A lone 80 therefore has to be told apart from a whole character. In "
    // a \x80" it stops the trimming, so the space in front of it stays as well.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xE3\x80\x80\xC2\xA0 x\xE2\x80\x83y\xE2\x80\xA9\xC2\x85", "x\xE2\x80\x83y"},
        {"\v\n\xE2\x80\xA8", ""},
        {"", ""},
        {"\xE2\x80\x8B" "a\xE2\x80\x8B", "\xE2\x80\x8B" "a\xE2\x80\x8B"},  // U+200B stays
        // Ill-formed bytes are not white space, even when they are the tail of one.
        {" a \x80", "a \x80"},
        {"\xA0 a", "\xA0 a"},
        {"a \xC2", "a \xC2"},
        {"a \xE3\x80", "a \xE3\x80"},
        {"\x80\x80\x80 \x80", "\x80\x80\x80 \x80"},
        {"\xF0\x80\x80\x80 a \xF0", "\xF0\x80\x80\x80 a \xF0"},
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimUnicodeWhiteSpace(text), trimmed) << text;
}

// Empty text counts as blank. A lone C2 does not, although it is the first byte of the no-break
// space C2 A0.
TEST(WhiteSpace, IsBlank) {
    EXPECT_TRUE(isBlank(""));
    EXPECT_TRUE(isBlank(" \t\r\n\xE3\x80\x80\xC2\xA0\xC2\x85"));
    EXPECT_FALSE(isBlank(" . "));
    EXPECT_FALSE(isBlank("\xE2\x80\x8B"));
    EXPECT_FALSE(isBlank(" \xC2"));
}

TEST(WhiteSpace, SplitAndCollapse) {
    struct Case {
        std::string text;
        // These views point into string literals, which outlive the table.
        std::vector<std::string_view> tokens;
        std::string collapsed;
    };
    // The collapsed form is the tokens joined by single spaces, with none at either end. In the
    // last row C2 and A0 would form a no-break space if they touched; with a space between them
    // each is ill-formed and stays in its token unrepaired.
    const std::vector<Case> cases = {
        {"", {}, ""},
        {" \t\r\n", {}, ""},
        {"nofollow", {"nofollow"}, "nofollow"},
        {"  Next  NOFOLLOW\tnext ", {"Next", "NOFOLLOW", "next"}, "Next NOFOLLOW next"},
        {"a\vb\fc", {"a", "b", "c"}, "a b c"},
        // Wider than HTML whitespace: NBSP, ideographic space, line separator, next line.
        {"a\xC2\xA0" "b\xE3\x80\x80\xE2\x80\xA8" "c\xC2\x85", {"a", "b", "c"}, "a b c"},
        // Not white space: zero-width space, and ill-formed bytes, which stay in their token.
        {"a\xE2\x80\x8B" "b \xC2 \xA0x", {"a\xE2\x80\x8B" "b", "\xC2", "\xA0x"}, "a\xE2\x80\x8B" "b \xC2 \xA0x"},
    };
    for (const auto& c : cases) {
        // The views are compared by content, so this does not check where in the text they point.
        EXPECT_EQ(splitAtUnicodeWhiteSpace(c.text), c.tokens) << c.text;
        EXPECT_EQ(collapseUnicodeWhiteSpace(c.text), c.collapsed) << c.text;
    }
}

// --- Case --------------------------------------------------------------------------------------------

TEST(Case, FullLowercasingInTheRootLocale) {
    // Lowercasing can change the length of the text and can depend on the letters around it: a
    // capital sigma becomes the final form only at the end of a word, so mapping one character at
    // a time is not enough. The row with FF shows that ill-formed bytes are replaced here.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"HELLO World 42", "hello world 42"},
        {"I", "i"},                                          // no Turkish dotless i
        {"\xC4\xB0", "i\xCC\x87"},                           // İ grows into i + combining dot
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος, final sigma
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},            // ΣΑ -> σα, not final
        {"\xCE\xA3", "\xCF\x83"},                            // Σ alone
        {"\xE1\xBA\x9E", "\xC3\x9F"},                        // ẞ -> ß
        {"\xC7\x84", "\xC7\x86"},                            // Ǆ -> ǆ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},            // Deseret, outside the BMP
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"A\xFF" "B", "a" + kFFFD + "b"},
        {"", ""},
    };
    for (const auto& [text, lower] : cases) EXPECT_EQ(toLowercase(text), lower) << text;
}

TEST(Case, ASCIILowercasingLeavesOtherBytesAlone) {
    // The characters @ [ ` and { lie directly outside the ranges A to Z and a to z, so they catch
    // a range check that is off by one.
    EXPECT_EQ(toASCIILowercase("Content-TYPE \xC3\x80\xC4\xB0 @[`{"), "content-type \xC3\x80\xC4\xB0 @[`{");
    // Unlike toLowercase, this leaves the ill-formed byte as it is.
    EXPECT_EQ(toASCIILowercase("A\xFF" "Z"), "a\xFF" "z");
}

// Setting bit 0x20 on both sides would make 40 equal to 60 and 5B equal to 7B, so the comparison
// has to check for letters first. The Kelvin sign lowercases to k under the full Unicode rules,
// but here it counts as a different character.
TEST(Case, EqualsASCIICaseInsensitive) {
    EXPECT_TRUE(equalsASCIICaseInsensitive("Content-Type", "content-TYPE"));
    EXPECT_TRUE(equalsASCIICaseInsensitive("", ""));
    EXPECT_FALSE(equalsASCIICaseInsensitive("abc", "abcd"));
    EXPECT_FALSE(equalsASCIICaseInsensitive("@", "`"));  // one apart from A and a, but not letters
    EXPECT_FALSE(equalsASCIICaseInsensitive("[", "{"));
    EXPECT_FALSE(equalsASCIICaseInsensitive("\xC3\xA9", "\xC3\x89"));  // é / É
    EXPECT_FALSE(equalsASCIICaseInsensitive("k", "\xE2\x84\xAA"));     // Kelvin sign
}

// --- Normalisation and ordering ----------------------------------------------------------------------

TEST(Normalization, ToNFC) {
    // In the q row the dot above (class 230) and the dot below (class 220) swap places, because
    // canonical order sorts marks by ascending combining class. A mark with no base before it
    // stays as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"e\xCC\x81", "\xC3\xA9"},                                // e + acute -> é
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x84\xAB", "\xC3\x85"},                             // Angstrom sign -> Å
        {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x81"},  // jamo -> 각
        {"q\xCC\x87\xCC\xA3", "q\xCC\xA3\xCC\x87"},                // marks reordered, nothing to compose
        {"\xEF\xAC\x81", "\xEF\xAC\x81"},                          // ﬁ is only a compatibility form
        {"e\xCC\x81\xFF", "\xC3\xA9" + kFFFD},
        {"\xCC\x81", "\xCC\x81"},
        {"", ""},
    };
    for (const auto& [text, nfc] : cases) EXPECT_EQ(toNFC(text), nfc) << text;
}

TEST(Normalization, CompareUsesScalarValuesOfTheNFCForms) {
    EXPECT_EQ(compareNFC("\xC3\xA9", "e\xCC\x81"), 0);
    EXPECT_TRUE(equalNFC("\xE2\x84\xAB", "A\xCC\x8A"));
    EXPECT_FALSE(equalNFC("\xEF\xAC\x81", "fi"));
    // The code point decides and not the alphabet: z is 7A and é is E9, so z comes first.
    EXPECT_LT(compareNFC("z", "\xC3\xA9"), 0);
    EXPECT_GT(compareNFC("ab", "a"), 0);
    // U+FF61 sorts before U+1F600 by scalar value, though its UTF-16 unit is above the surrogate D83D.
    EXPECT_LT(compareNFC("\xEF\xBD\xA1", "\xF0\x9F\x98\x80"), 0);
    EXPECT_TRUE(lessNFC("\xEF\xBD\xA1", "\xF0\x9F\x98\x80"));
    EXPECT_FALSE(lessNFC("\xF0\x9F\x98\x80", "\xEF\xBD\xA1"));
    // e + acute composes to U+00E9, which sorts after "f" although "e" does not.
    EXPECT_GT(compareNFC("e\xCC\x81", "f"), 0);
    // Ill-formed bytes read as U+FFFD.
    EXPECT_EQ(compareNFC("\xFF", kFFFD), 0);
    // FFFD lies below 1F600, so ill-formed text sorts before characters outside the BMP.
    EXPECT_LT(compareNFC("\xFF", "\xF0\x9F\x98\x80"), 0);
}

TEST(Normalization, SortOrdersByNFCThenByTheOriginalScalars) {
    std::vector<std::string> texts = {"f", "e\xCC\x81x", "\xC3\xA9", "e", "e\xCC\x81", "\xF0\x9F\x98\x80", "\xEF\xBD\xA1"};
    // Both spellings of é compare as E9 and therefore land after f (66). The tie between them goes
    // to the original scalars: e plus acute starts with 65, the composed letter is E9, so the
    // decomposed spelling comes first. The one followed by x is longer and comes after both.
    sortNFC(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"e", "f", "e\xCC\x81", "\xC3\xA9", "e\xCC\x81x", "\xEF\xBD\xA1",
                                               "\xF0\x9F\x98\x80"}));

    // Canonically equivalent spellings come out in one order whatever order they went in.
    std::vector<std::string> reversed = {"\xC3\xA9", "e\xCC\x81"};
    sortNFC(reversed);
    EXPECT_EQ(reversed, (std::vector<std::string>{"e\xCC\x81", "\xC3\xA9"}));
}

TEST(Normalization, SortIsStableForTextsThatReadTheSame) {
    // Both ill-formed bytes read as U+FFFD, so only their input order tells them apart.
    std::vector<std::string> texts = {"\xFF", "b", "\x80", "a"};
    sortNFC(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "\xFF", "\x80"}));
    // The same two bytes in the other order keep that order too, which rules out a hidden
    // tie-break on the byte values.
    texts = {"\x80", "\xFF"};
    sortNFC(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"\x80", "\xFF"}));

    // Enough equal keys, among others, that an unstable sort would shuffle them.
    std::vector<std::string> many, expected = {"a", "b"};
    // The 64 continuation bytes go in from BF down to 80, so a tie-break on bytes would reverse
    // them and be noticed. The letters dropped in at A0 and 90 force the sort to move elements
    // past the equal ones.
    for (int byte = 0xBF; byte >= 0x80; --byte) {
        many.push_back(std::string(1, static_cast<char>(byte)));
        // Copied before the letters are added, so that the expected list takes only the bytes; "a"
        // and "b" already stand at its front.
        expected.push_back(many.back());
        if (byte == 0xA0) many.push_back("b");
        if (byte == 0x90) many.push_back("a");
    }
    sortNFC(many);
    EXPECT_EQ(many, expected);
}

// --- Grapheme clusters -------------------------------------------------------------------------------

struct ClusterCase {
    const char* name;
    std::vector<std::string> clusters;  // the text is their concatenation
};
void PrintTo(const ClusterCase& c, std::ostream* os) { *os << c.name; }

class GraphemeClusters : public ::testing::TestWithParam<ClusterCase> {};

// Joins the expected clusters into one text and requires splitting, counting and cutting a prefix
// to find the same boundaries in it. Clusters are compared as raw bytes, so an ill-formed part has
// to come back unrepaired.
TEST_P(GraphemeClusters, SplitCountAndPrefixAgree) {
    const auto& expected = GetParam().clusters;
    std::string text;
    for (const auto& cluster : expected) text += cluster;

    const auto clusters = graphemeClusters(text);
    // Stops the test on a mismatch, because the loop below uses the index on both lists.
    ASSERT_EQ(clusters.size(), expected.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) EXPECT_EQ(clusters[i], expected[i]) << "cluster " << i;
    EXPECT_EQ(graphemeCount(text), expected.size());

    std::string prefix;
    // Runs one past the number of clusters: asking for more than there are has to give the whole
    // text.
    for (std::size_t n = 0; n <= expected.size() + 1; ++n) {
        const auto cut = graphemePrefix(text, n);
        // The prefix has to be a view that starts where the text starts, even for n = 0, and not a
        // detached empty view.
        EXPECT_EQ(cut.data(), text.data());
        EXPECT_EQ(cut, prefix) << "prefix of " << n;
        // Extended only after the check, so on entry to round n it holds the first n clusters.
        if (n < expected.size()) prefix += expected[n];
    }
}

// Many rows place an ASCII character next to something that may join it, because a byte-wise
// shortcut for ASCII has to look at what follows: e plus acute is one cluster, and so are CR and
// LF. Regional indicators pair up from the left, so five of them give two flags and a single one
// left over. A mark after a line break cannot attach to it and starts its own cluster.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphemeClusters,
    ::testing::Values(
        ClusterCase{"Empty", {}},
        ClusterCase{"ASCII", {"a", "b", " ", "c"}},
        ClusterCase{"CRLFIsOneCluster", {"a", "\r\n", "b"}},
        ClusterCase{"CRAndLFAlone", {"\r", "\r\n", "\n", "\n", "\r"}},
        ClusterCase{"CombiningAcuteAfterASCII", {"x", "e\xCC\x81", "y"}},
        ClusterCase{"CombiningAcuteAtEnd", {"a", "b", "e\xCC\x81"}},
        ClusterCase{"StackedMarks", {"a\xCC\x81\xCC\x82\xCC\xA3", "b"}},
        ClusterCase{"MarkAfterCRLF", {"\r\n", "\xCC\x81", "a"}},
        ClusterCase{"LeadingMark", {"\xCC\x81", "a"}},
        ClusterCase{"FamilyZWJSequence",
                    {"a", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6", "b"}},
        ClusterCase{"SkinToneModifier", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "!"}},
        ClusterCase{"FlagsPairUp",
                    {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xAF"}},
        ClusterCase{"HangulJamo", {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x80\xE1\x86\xA8", "a"}},
        ClusterCase{"DevanagariSpacingMark", {"\xE0\xA4\xA8\xE0\xA4\xBF", " "}},
        // U+0600 is Prepend: it holds on to the ASCII digit that follows.
        ClusterCase{"PrependBeforeASCII", {"x", "\xD8\x80" "1", "2"}},
        ClusterCase{"ZWJAfterASCII", {"a\xE2\x80\x8D", "b"}},
        ClusterCase{"CJK", {"\xE6\xBC\xA2", "\xE5\xAD\x97", "a"}},
        // Ill-formed subparts count as U+FFFD, which takes marks like any base.
        ClusterCase{"IllFormedByteTakesMark", {"a", "\xFF\xCC\x81", "b"}},
        ClusterCase{"EachSubpartIsACluster", {"\xF0", "\x80", "\x80"}},
        ClusterCase{"TruncatedSequence", {"\xE1\x80", "A"}},
        ClusterCase{"TruncatedMarkAtEnd", {"e", "\xCC"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Graphemes, LongMixedText) {
    // Many alternations between ASCII and other text, each a separate stretch for the walker.
    const std::string family =
        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
    // Nine clusters, so 500 copies give 4500. The unit begins and ends with ASCII, which keeps
    // neighbouring copies from joining across the seam.
    const std::string unit = "ab e\xCC\x81\r\n" + family + "z\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7.";
    const std::vector<std::string> unitClusters = {"a", "b", " ", "e\xCC\x81", "\r\n", family, "z",
                                                   "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", "."};
    const std::string text = repeat(unit, 500);

    const auto clusters = graphemeClusters(text);
    ASSERT_EQ(clusters.size(), unitClusters.size() * 500);
    for (std::size_t i = 0; i < clusters.size(); ++i)
        ASSERT_EQ(clusters[i], unitClusters[i % unitClusters.size()]) << "cluster " << i;
    EXPECT_EQ(graphemeCount(text), clusters.size());
    // 3 * 9 + 6 = 33 clusters: three whole units, then a, b, the space, e with its acute, the line
    // break and the family.
    EXPECT_EQ(graphemePrefix(text, unitClusters.size() * 3 + 6), repeat(unit, 3) + "ab e\xCC\x81\r\n" + family);
}

}  // namespace UnicodeTests
}  // namespace quiverbed
