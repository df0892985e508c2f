/*
 * Pins the lookup tables that the presentation index draws from an analysed page: list markers,
 * navigation items and blocks, form controls, line breaks, links and child blocks. Pages are
 * written as HTML, analysed, and asked for blocks or nodes, mostly by element id. Markers are
 * checked both in the index and through the single-item function, which must agree. One test
 * leaves out the document to fix which tables the snapshot alone can fill.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace ReaderPresentationIndexTests {

using testing::AnalysedPage;

struct ListCase {
    const char* name;
    std::string listMarkup;  // the list's opening tag
    std::vector<std::string> itemAttributes;
    std::vector<std::string> expected;
};

class ListMarkers : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListMarkers, IndexAndSingleItemAgree) {
    const auto& c = GetParam();
    std::string html = "<!doctype html><body>" + c.listMarkup;
    for (std::size_t i = 0; i < c.itemAttributes.size(); ++i) {
        html += "<li id=i" + std::to_string(i) + " " + c.itemAttributes[i] + ">item</li>";
    }
    // Both end tags are written, since the list may be of either kind; the HTML parser ignores the
    // one that matches nothing.
    html += "</ol></ul></body>";
    const AnalysedPage page(html);
    const ReaderPresentationIndex index(page.snapshot, &page.document);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const auto& item = page.block("i" + std::to_string(i));
        EXPECT_EQ(index.listMarkers.at(item.id), c.expected[i]) << "item " << i;
        EXPECT_EQ(ReaderPresentation::listMarker(item, page.snapshot), c.expected[i]) << "item " << i;
    }
}

// The limits of a signed 64-bit integer, for the cases where the next number can't be held.
const std::string kMax = "9223372036854775807";
const std::string kMin = "-9223372036854775808";

// Reversed without a start counts down from the number of items, so three items begin at 3. A
// value renumbers its item and those after it: with 7 on the second, the third is 8. A start that
// isn't wholly a number, such as 5a or one with two signs, or that lies one past the largest, is
// dropped and counting begins at 1. Once the next number would leave the range, the following
// items get bullets, as both do after the smallest value in a reversed list.
INSTANTIATE_TEST_SUITE_P(
    Table, ListMarkers,
    ::testing::Values(
        ListCase{"plain", "<ol>", {"", "", ""}, {"1.", "2.", "3."}},
        ListCase{"start", "<ol start=3>", {"", "", ""}, {"3.", "4.", "5."}},
        ListCase{"reversed", "<ol reversed>", {"", "", ""}, {"3.", "2.", "1."}},
        ListCase{"reversedFromTen", "<ol reversed start=10>", {"", "", ""}, {"10.", "9.", "8."}},
        ListCase{"valueRenumbersFollowers", "<ol>", {"", "value=7", ""}, {"1.", "7.", "8."}},
        ListCase{"startWithSpaces", "<ol start=' 5 '>", {"", ""}, {"5.", "6."}},
        ListCase{"startWithPlus", "<ol start='+5'>", {"", ""}, {"5.", "6."}},
        ListCase{"negativeStart", "<ol start=-2>", {"", "", ""}, {"-2.", "-1.", "0."}},
        ListCase{"emptyStart", "<ol start=''>", {"", ""}, {"1.", "2."}},
        ListCase{"letterAfterDigits", "<ol start=5a>", {"", ""}, {"1.", "2."}},
        ListCase{"wordStart", "<ol start=five>", {"", ""}, {"1.", "2."}},
        ListCase{"twoSigns", "<ol start='+-5'>", {"", ""}, {"1.", "2."}},
        ListCase{"startBeyondRange", "<ol start=9223372036854775808>", {"", ""}, {"1.", "2."}},
        ListCase{"namesInAnyCase", "<ol START=3 Reversed>", {"", "VALUE=9", ""}, {"3.", "9.", "8."}},
        ListCase{"largestValueStopsNumbering", "<ol>", {"", "value=" + kMax, ""}, {"1.", kMax + ".", "\u2022"}},
        ListCase{"smallestValueStopsReversed", "<ol reversed>", {"value=" + kMin, "", ""},
                 {kMin + ".", "\u2022", "\u2022"}},
        ListCase{"unordered", "<ul>", {"", "value=4"}, {"\u2022", "\u2022"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderPresentationIndex, ListItemOutsideTheListKeepsBullet) {
    // The section keeps the outer item open, where a bare li tag would have closed it in the HTML
    // parser. So the inner item lies inside the list without being its child: it has no number and
    // uses none up, and the next item is 2.
    const AnalysedPage page("<ol><li id=outer>one<section><li id=inner>two</li></section></li><li id=next>x</li></ol>");
    const ReaderPresentationIndex index(page.snapshot, &page.document);
    const auto& inner = page.block("inner");
    EXPECT_EQ(index.listMarkers.at(inner.id), "\u2022");
    EXPECT_EQ(ReaderPresentation::listMarker(inner, page.snapshot), "\u2022");
    EXPECT_EQ(index.listMarkers.at(page.block("next").id), "2.");
}

// The menu role is written with mixed case, extra spaces and a second word, and must be recognised
// all the same. The main element holds the counterexamples for navigation.
const char* kNavigationPage = R"(<!doctype html><body>
<nav id=nav><ul><li id=li1>Before <a id=a1 href="/x">Home</a></li></ul></nav>
<div id=menu role=" MenuItem  Extra ">Menu text</div>
<form><label id=lab>Name</label><select id=sel><option id=opt>One</option></select><button id=btn>Go</button></form>
<div role=navigation><p id=inNavigation>Inside</p></div>
<main id=main><p id=plain>Text<br id=br>more</p></main>
</body>)";

TEST(ReaderPresentationIndex, NavigationItemsAndFormControls) {
    const AnalysedPage page(kNavigationPage);
    const ReaderPresentationIndex index(page.snapshot, &page.document);
    // An unset id means that the node must be missing from that table.
    struct Expectation {
        std::string node;
        std::optional<std::string> navigationItem;
        std::optional<std::string> formControl;
    };
    // A text node maps to the element around it that counts as an item: Home to its link rather
    // than to the list item, Before to the list item. Some elements are in both tables, as the
    // label and the button are; the select is only a form control, and the nav element is in
    // neither.
    const std::vector<Expectation> expectations = {
        {page.textNodeID("Home"), page.nodeID("a1"), std::nullopt},
        {page.nodeID("a1"), page.nodeID("a1"), std::nullopt},
        {page.textNodeID("Before "), page.nodeID("li1"), std::nullopt},
        {page.nodeID("menu"), page.nodeID("menu"), page.nodeID("menu")},
        {page.textNodeID("Menu text"), page.nodeID("menu"), page.nodeID("menu")},
        {page.textNodeID("Name"), page.nodeID("lab"), page.nodeID("lab")},
        {page.nodeID("sel"), std::nullopt, page.nodeID("sel")},
        {page.textNodeID("One"), page.nodeID("opt"), page.nodeID("opt")},
        {page.nodeID("btn"), page.nodeID("btn"), page.nodeID("btn")},
        {page.nodeID("nav"), std::nullopt, std::nullopt},
    };
    for (const auto& e : expectations) {
        auto navigation = index.navigationItemIDs.find(e.node);
        auto control = index.formControlItemIDs.find(e.node);
        EXPECT_EQ(navigation == index.navigationItemIDs.end() ? std::nullopt : std::optional(navigation->second),
                  e.navigationItem)
            << e.node;
        EXPECT_EQ(control == index.formControlItemIDs.end() ? std::nullopt : std::optional(control->second),
                  e.formControl)
            << e.node;
    }
    EXPECT_EQ(index.lineBreakNodeIDs, IDSet{page.nodeID("br")});
}

TEST(ReaderPresentationIndex, NavigationBlocks) {
    const AnalysedPage page(kNavigationPage);
    const ReaderPresentationIndex index(page.snapshot, &page.document);
    EXPECT_TRUE(index.navigationBlockIDs.contains(page.block("nav").id));
    EXPECT_TRUE(index.navigationBlockIDs.contains(page.block("li1").id));
    // The paragraph has no navigation markup of its own; the role on the div around it is enough.
    EXPECT_TRUE(index.navigationBlockIDs.contains(page.block("inNavigation").id));
    EXPECT_FALSE(index.navigationBlockIDs.contains(page.block("main").id));
    EXPECT_FALSE(index.navigationBlockIDs.contains(page.block("plain").id));
}

TEST(ReaderPresentationIndex, WithoutDocumentOnlyTheSnapshotCounts) {
    const AnalysedPage page(std::string(kNavigationPage) + "<ol><li id=first>a</li><li>b</li></ol>");
    const ReaderPresentationIndex index(page.snapshot, nullptr);
    EXPECT_TRUE(index.lineBreakNodeIDs.empty());
    EXPECT_TRUE(index.navigationItemIDs.empty());
    EXPECT_TRUE(index.formControlItemIDs.empty());
    // The list item inside the nav and the paragraph under the navigation role are found only with
    // the document, so here the nav block stands alone.
    EXPECT_EQ(index.navigationBlockIDs, IDSet{page.block("nav").id});
    // Markers and links need nothing but the snapshot.
    EXPECT_EQ(index.listMarkers.at(page.block("first").id), "1.");
    EXPECT_EQ(index.linksByID.size(), page.snapshot.links.size());
    EXPECT_TRUE(index.linksByID.contains(page.nodeID("a1")));
}

TEST(ReaderPresentationIndex, ChildrenInSnapshotOrder) {
    const AnalysedPage page("<ul id=list><li id=a>a</li><li id=b>b</li></ul>");
    const ReaderPresentationIndex index(page.snapshot, &page.document);
    const auto& children = index.childrenByParent.at(page.block("list").id);
    ASSERT_EQ(children.size(), 2u);
    // The index holds pointers to blocks; their contents are compared here, not their addresses.
    EXPECT_EQ(*children[0], page.block("a"));
    EXPECT_EQ(*children[1], page.block("b"));
}

}  // namespace ReaderPresentationIndexTests
}  // namespace quiverleaf
