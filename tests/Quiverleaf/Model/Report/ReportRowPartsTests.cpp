/*
 * Checks the values from which report rows are drawn, without drawing any: the band and paddings
 * around a row, the header, badges and empty message of a section row, and the badge, text, indent
 * and direction of a heading row. Most inputs are snapshots filled in by hand with only the fields
 * a test needs. The direction test analyses real markup instead, since it needs a document to look
 * up what the page declares.
 */
#include "Quiverleaf/Model/Report/ReportRowParts.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Support/AnalysedPage.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/MessageCatalogFiles.h"

namespace quiverleaf {
namespace ReportRowPartsTests {

using quiverbed::HeadingEntry;
using quiverbed::LinkOccurrence;
using quiverbed::PageSnapshot;
using Classification = LinkOccurrence::Classification;

// The expected chrome reads as band, space above, space below. Below is 40 for a row that ends its
// pane's group and 8 otherwise; above is 20 in the Overview, 40 for a section header and 0 for
// other rows. A section that is also the last row of its group, such as Schema, gets 40 on both
// sides.
TEST(ReportRowChromeTest, BandAndPaddingsFollowTheRowsPlaceInItsPane) {
    struct Case {
        const char* row;
        bool isSectionHeader;
        ReaderPane pane;
        bool endsPaneGroup;
        ReportRowChrome chrome;
    };
    const Case cases[] = {
        // The Overview's section row has no band and less space above; the preview row ends the Overview.
        {"Overview section", false, ReaderPane::overview, false, {false, 20, 8}},
        {"preview", false, ReaderPane::overview, true, {false, 20, 40}},
        {"Content section", true, ReaderPane::content, false, {true, 40, 8}},
        {"content item", false, ReaderPane::content, false, {false, 0, 8}},
        {"last content item", false, ReaderPane::content, true, {false, 0, 40}},
        {"Outline section without headings", true, ReaderPane::outline, true, {true, 40, 40}},
        {"heading", false, ReaderPane::outline, false, {false, 0, 8}},
        {"destination group", false, ReaderPane::links, false, {false, 0, 8}},
        {"last image", false, ReaderPane::images, true, {false, 0, 40}},
        {"Schema section", true, ReaderPane::schema, true, {true, 40, 40}},
        {"What to improve section", true, ReaderPane::improvements, true, {true, 40, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reportRowChrome(c.isSectionHeader, c.pane, c.endsPaneGroup), c.chrome) << c.row;
    }
}

LinkOccurrence link(std::string id, Classification classification) {
    LinkOccurrence link;
    link.id = std::move(id);
    link.classification = classification;
    return link;
}

PageSnapshot snapshotWithLinks(std::vector<LinkOccurrence> links) {
    PageSnapshot snapshot;
    snapshot.links = std::move(links);
    return snapshot;
}

// Every classification used here appears once except sameOrigin, which appears twice. Of the ten
// links only three are counted: two as internal and one as external. A related subdomain falls in
// neither count.
TEST(ReportSectionRowPartsTest, LinkBadgesCountInternalAndExternalLinksOnlyAndTheShownDestinations) {
    const auto snapshot = snapshotWithLinks({
        link("a", Classification::sameOrigin), link("b", Classification::sameOrigin),
        link("c", Classification::external), link("d", Classification::relatedSubdomain),
        link("e", Classification::samePageFragment), link("f", Classification::mail),
        link("g", Classification::telephone), link("h", Classification::otherAction),
        link("i", Classification::invalid), link("j", Classification::scriptAction),
    });
    struct Case {
        // Passed in by the caller and not worked out from the snapshot, so the same ten links can
        // go with 7, 1 or 0 destinations.
        std::size_t destinations;
        std::vector<std::string> badges;
    };
    const Case cases[] = {
        {7, {"2 internal links", "1 external link", "7 destinations"}},
        {1, {"2 internal links", "1 external link", "1 destination"}},
        // A find text that hides every link leaves the counts of the whole page beside no destinations.
        {0, {"2 internal links", "1 external link", "0 destinations"}},
    };
    for (const auto& c : cases) {
        const auto content = reportSectionRowParts(ReaderPane::links, snapshot, c.destinations, false);
        EXPECT_EQ(content.linkCountBadges, c.badges) << c.destinations;
        EXPECT_EQ(content.emptyState, std::nullopt) << c.destinations;
    }
    // Without links the three badges are still there, each with a zero and a plural noun.
    EXPECT_EQ(linkCountBadges(PageSnapshot(), 0),
              (std::vector<std::string>{"0 internal links", "0 external links", "0 destinations"}));
}

TEST(ReportSectionRowPartsTest, EachPaneHasItsSpacingHeaderAndEmptyState) {
    const auto withLinks = snapshotWithLinks({link("a", Classification::external)});
    const PageSnapshot withoutLinks;
    struct Case {
        ReaderPane pane;
        // A reference to one of the two snapshots above, which therefore have to outlive the
        // table.
        const PageSnapshot& snapshot;
        bool endsPaneGroup;
        int spacing;
        std::optional<std::string> title;
        std::optional<std::string> emptyState;
    };
    // The empty message needs endsPaneGroup, meaning no rows follow the section row. For the
    // outline that is enough: both of its cases use a snapshot without headings, and only the one
    // ending its group gets the message. The links pane also requires that the snapshot itself
    // holds no links, because a find text may have hidden them all.
    const Case cases[] = {
        {ReaderPane::overview, withLinks, false, 18, std::nullopt, std::nullopt},
        {ReaderPane::content, withLinks, false, 16, std::nullopt, std::nullopt},
        {ReaderPane::outline, withLinks, false, 10, "Heading structure", std::nullopt},
        {ReaderPane::outline, withLinks, true, 10, "Heading structure", "No headings extracted for this selection."},
        {ReaderPane::links, withLinks, false, 16, "Links & destinations", std::nullopt},
        // Links with nothing after the section row still have links on the page: no message.
        {ReaderPane::links, withLinks, true, 16, "Links & destinations", std::nullopt},
        {ReaderPane::links, withoutLinks, true, 16, "Links & destinations", "No anchor elements extracted."},
        {ReaderPane::images, withLinks, false, 16, "Images & alternative text", std::nullopt},
        {ReaderPane::images, withoutLinks, true, 16, "Images & alternative text",
         "No image elements extracted for this selection."},
        {ReaderPane::schema, withLinks, true, 0, std::nullopt, std::nullopt},
        {ReaderPane::access, withLinks, true, 16, std::nullopt, std::nullopt},
        {ReaderPane::improvements, withLinks, true, 16, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto content = reportSectionRowParts(c.pane, c.snapshot, 1, c.endsPaneGroup);
        const auto label = std::string(rawValue(c.pane)) + (c.endsPaneGroup ? " ending its group" : "");
        EXPECT_EQ(content.spacing, c.spacing) << label;
        EXPECT_EQ(content.header ? std::optional(content.header->title) : std::nullopt, c.title) << label;
        EXPECT_EQ(content.emptyState, c.emptyState) << label;
        // Badges must be present for the links pane and absent for the others, so one comparison
        // covers both directions.
        EXPECT_EQ(content.linkCountBadges.empty(), c.pane != ReaderPane::links) << label;
    }
    EXPECT_EQ(reportSectionRowParts(ReaderPane::outline, withLinks, 0, false).header->detail,
              "A map of how the document is organised. A heading’s level matters more than how large the website "
              "makes it look.");
}

TEST(ReportSectionRowPartsTest, EmptyStatesFollowTheInterfaceLanguageWhileHeadersStayAsWritten) {
    testing::TemporaryLocaleFolder locales;
    // Both texts get a translation, so a header that stays in English shows that it is not looked
    // up, rather than that the catalog lacks it.
    locales.addLocalization("de", {{"No headings extracted for this selection.", "Keine Überschriften gefunden."},
                                   {"Heading structure", "Überschriftenstruktur"}});
    testing::MemorySettingsStore defaults;
    defaults.setString(kInterfaceLanguageKey, "de");
    // The environment is shared state and holds a pointer to the local defaults. The list of
    // system languages is empty, which leaves the stored "de" as the only choice.
    L10n::setEnvironment(L10n::Environment{&defaults, locales.bundle(), [] { return std::vector<std::string>{}; }});
    const auto content = reportSectionRowParts(ReaderPane::outline, PageSnapshot(), 0, true);
    // Reset before the expectations and before defaults goes out of scope; otherwise later tests
    // would look up texts through a dangling pointer.
    L10n::setEnvironment(std::nullopt);
    EXPECT_EQ(content.emptyState, "Keine Überschriften gefunden.");
    EXPECT_EQ(content.header->title, "Heading structure");
}

TEST(ReportHeadingRowPartsTest, BadgeTextAndIndentOfAHeading) {
    struct Case {
        std::int64_t level;
        std::string text;
        ReportHeadingRowParts content;
    };
    // The indent is 12 for each level below the first, held between 0 and 60: level 3 gives 24,
    // level 0 gives 0 and 9000000000 gives 60. The badge shows the level as it stands. Runs of
    // white space, the no-break space included, become one space, and text with nothing left reads
    // "Empty heading".
    const Case cases[] = {
        {1, "Welcome", {"H1", "Welcome", 0}},
        {2, "  Our\n\t services  ", {"H2", "Our services", 12}},
        {3, "Prices\u00a0 and  terms", {"H3", "Prices and terms", 24}},
        {6, "Fine print", {"H6", "Fine print", 60}},
        {2, " \n\t ", {"H2", "Empty heading", 12}},
        {4, "", {"H4", "Empty heading", 36}},
        // Levels outside HTML's six, as an imported snapshot may hold them, keep the row within the list.
        {0, "Zero", {"H0", "Zero", 0}},
        {9000000000, "Deep", {"H9000000000", "Deep", 60}},
    };
    for (const auto& c : cases) {
        const HeadingEntry heading{"block-1", c.level, c.text, {}};
        EXPECT_EQ(reportHeadingRowParts(heading, nullptr), c.content) << c.text;
    }
}

// An outline row reads in its heading's direction: declared on the page, else its text's.
TEST(ReportHeadingRowPartsTest, TheRowReadsInTheHeadingsDirection) {
    // The first heading starts with Latin letters inside a right-to-left block, so the declared
    // direction and the one read from its text disagree. The other two declare nothing and differ
    // in script.
    const testing::AnalysedPage page(R"(<div dir=rtl><h2>Latin first عنوان</h2></div><h2>English</h2>
<h2>כותרת</h2>)");
    // Stops the test here if the count is off, since the lines below index all three headings.
    ASSERT_EQ(page.snapshot.headings.size(), 3u);
    const auto& headings = page.snapshot.headings;
    EXPECT_EQ(reportHeadingRowParts(headings[0], &page.document).direction, TextDirection::rightToLeft);
    // Without a document the declaration on the surrounding div cannot be found, and the Latin
    // start of the text decides.
    EXPECT_EQ(reportHeadingRowParts(headings[0], nullptr).direction, TextDirection::leftToRight);
    EXPECT_EQ(reportHeadingRowParts(headings[1], &page.document).direction, TextDirection::leftToRight);
    EXPECT_EQ(reportHeadingRowParts(headings[2], &page.document).direction, TextDirection::rightToLeft);
}

}  // namespace ReportRowPartsTests
} // namespace quiverleaf
