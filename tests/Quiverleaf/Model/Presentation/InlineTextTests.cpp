/*
 * Checks how a block's inline runs are turned into the runs shown: white space is collapsed across
 * run boundaries, line break elements become line feeds, and touching links or controls can get a
 * space between them. Each case of the table gives input runs and the expected texts. The one test
 * body compares the texts, then confirms that the styles and evidence of each shown run come from
 * an input run.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

namespace quiverleaf {
namespace InlineTextTests {

using Style = InlineRun::Style;

// The node id in the evidence is what ties a run to the line break set and the group maps; the
// child path stays empty, as these cases are told apart by id alone.
InlineRun run(std::string text, std::string node, std::vector<Style> styles = {}) {
    return InlineRun{std::move(text), std::move(styles), EvidenceReference::dom(std::move(node), {}), {}};
}
InlineRun linked(std::string text, std::string node, std::string link) {
    return run(std::move(text), std::move(node), {Style{Style::Link{std::move(link)}}});
}
// Nothing marks the run as a line break but its id, which must be one of those the test body puts
// into lineBreaks.
InlineRun lineBreak(std::string node, std::string text = "") { return run(std::move(text), std::move(node)); }

// The later fields have defaults for plain text outside navigation. The two maps lead from a run's
// node id to the group it belongs to.
struct InlineCase {
    const char* name;
    std::vector<InlineRun> runs;
    std::vector<std::string> expected;
    bool preserving = false;
    bool separating = false;
    IDMap linkGroups = {};
    IDMap controlGroups = {};
};

class InlineText : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineText, DisplayRuns) {
    const auto& c = GetParam();
    const IDSet lineBreaks = {"br1", "br2"};
    const auto display =
        ReaderPresentation::inlineText(c.runs, c.preserving, lineBreaks, c.separating, c.linkGroups, c.controlGroups);
    std::vector<std::string> texts;
    for (const auto& run : display) texts.push_back(run.text);
    EXPECT_EQ(texts, c.expected);
    // Only the text changes: every display run keeps the styles and evidence of one input run, in order.
    std::size_t next = 0;
    for (const auto& shown : display) {
        while (next < c.runs.size() &&
               (c.runs[next].evidence != shown.evidence || c.runs[next].styles != shown.styles)) {
            ++next;
        }
        EXPECT_LT(next, c.runs.size()) << shown.text;
        ++next;
    }
}

// A stretch of white space leaves one space in the run where it begins: "Hello  \t" becomes "Hello
// " and nothing is added to "world". Next to a line break or at either end of the text it leaves
// none, and runs left empty are dropped. A separating space goes to the front of the second run,
// and only if no space, not even a non-breaking one, is there already. Differing control groups
// bring it even with separating off, while a shared link group prevents it even where the link
// styles differ.
INSTANTIATE_TEST_SUITE_P(
    Table, InlineText,
    ::testing::Values(
        InlineCase{"spacesBetweenWords", {run("Hello", "t1"), run("  ", "t2"), run("world", "t3")},
                   {"Hello", " ", "world"}},
        InlineCase{"trailingSingleSpaceStays", {run("Hello ", "t1"), run("world", "t2")}, {"Hello ", "world"}},
        InlineCase{"leadingSingleSpaceStays", {run("Hello", "t1"), run(" world", "t2")}, {"Hello", " world"}},
        InlineCase{"stretchKeptWhereItBegan", {run("Hello  \t", "t1"), run("world", "t2")}, {"Hello ", "world"}},
        InlineCase{"indentedHeading", {run("\n\t  Indented\n\t\theading  \r\n", "t1")}, {"Indented heading"}},
        InlineCase{"lineBreakBetweenSpaces", {run("a ", "t1"), lineBreak("br1"), run(" b", "t2")}, {"a", "\n", "b"}},
        InlineCase{"twoLineBreaks", {run("a", "t1"), lineBreak("br1"), lineBreak("br2"), run("b", "t2")},
                   {"a", "\n", "\n", "b"}},
        InlineCase{"leadingLineBreak", {lineBreak("br1", "ignored"), run("b", "t1")}, {"\n", "b"}},
        InlineCase{"lineFeedThatIsNoBreak", {run("a", "t1"), run("\n", "t2")}, {"a"}},
        InlineCase{"navigationLinksWithSpaceBetween",
                   {linked("Home", "t1", "a1"), run("  ", "t2"), linked("About", "t3", "a2")},
                   {"Home", " ", "About"},
                   false,
                   true},
        InlineCase{"emptiedMiddleRunDropped",
                   {linked("Home ", "t1", "a1"), run("   ", "t2"), linked("About", "t3", "a2")},
                   {"Home ", "About"},
                   false,
                   true},
        InlineCase{"touchingNavigationLinksSeparated", {linked("Home", "t1", "a1"), linked("About", "t2", "a2")},
                   {"Home", " About"}, false, true},
        InlineCase{"touchingLinksOutsideNavigation", {linked("Home", "t1", "a1"), linked("About", "t2", "a2")},
                   {"Home", "About"}},
        InlineCase{"touchingLinksInDifferentControls",
                   {linked("Home", "t1", "a1"), linked("About", "t2", "a2")},
                   {"Home", " About"},
                   false,
                   false,
                   {},
                   {{"t1", "b1"}, {"t2", "b2"}}},
        InlineCase{"groupMapDecidesOverLinkStyle",
                   {run("Before", "t1"), linked("Home", "t2", "a1")},
                   {"Before", "Home"},
                   false,
                   true,
                   {{"t1", "li1"}, {"t2", "li1"}}},
        InlineCase{"oneLinkStrongAndPlain",
                   {run("Read", "t1", {Style{Style::Link{"a1"}}, Style{Style::Strong{}}}), linked("more", "t2", "a1")},
                   {"Read", "more"},
                   false,
                   true},
        InlineCase{"labelThenButton",
                   {run("Name", "t1"), run("Go", "t2")},
                   {"Name", " Go"},
                   false,
                   false,
                   {},
                   {{"t1", "label1"}, {"t2", "button1"}}},
        InlineCase{"noSpaceAfterNonBreakingSpace",
                   {linked("Home\u00a0", "t1", "a1"), linked("About", "t2", "a2")},
                   {"Home\u00a0", "About"},
                   false,
                   true},
        InlineCase{"preservedUnchanged", {run("  \tcode\n\n  more", "t1"), lineBreak("br1", "kept")},
                   {"  \tcode\n\n  more", "kept"}, true},
        InlineCase{"noRuns", {}, {}},
        InlineCase{"onlyWhiteSpace", {run(" \n", "t1"), run("\t", "t2")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace InlineTextTests
}  // namespace quiverleaf
