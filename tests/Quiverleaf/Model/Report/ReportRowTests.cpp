/*
 * Builds report rows by hand or from small analysed pages and checks what the row model says about
 * them: ids, panes, likeness, menu actions, reading stops, row order and find text filtering. The
 * small builders make content blocks, images and links with just the fields a case needs, and the
 * id helpers flatten rows and link groups into strings that can be compared in one expectation.
 * The list tests run the filters first and hand their results to ReportRows::rows, whose output
 * then feeds lastRowIDs. Heading, link, image and finding rows hold pointers, so the values they
 * show are declared ahead of the rows and outlive them.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/ReportRow.h"
#include "Quiverleaf/Model/Report/ReportRowActions.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace ReportRowTests {

using testing::AnalysedPage;
using Kind = ContentBlock::Kind;
using Alt = ImageOccurrence::AlternativeText;
using Strings = std::vector<std::string>;

// The block gets a single run, so it counts as having text of its own. Tests that need a block
// without text clear the runs afterwards.
ContentBlock block(std::string id, Kind kind, std::string text = "Text") {
    ContentBlock result;
    result.id = std::move(id);
    result.kind = std::move(kind);
    result.runs.push_back({std::move(text), {}, EvidenceReference::document(), {}});
    result.evidence = EvidenceReference::document();
    return result;
}

// The alternative text is passed as a variant because a missing alt attribute, an empty one and a
// written one are three different states to the filters. Without a source argument the image's
// source stays unset.
ImageOccurrence image(std::string id, Alt alt, std::optional<std::string> source = {}) {
    ImageOccurrence result;
    result.id = std::move(id);
    result.alt = std::move(alt);
    if (source) result.source = quiverbed::ResolvedReference{*source, std::nullopt, {}};
    result.evidence = EvidenceReference::document();
    return result;
}

// The href is the reference as written and the url is what it resolves to. A url without an href
// is dropped, since the destination is set only when there is an href; an href without a url
// stands for a reference that could not be resolved.
LinkOccurrence link(std::string id, std::string text, std::optional<std::string> href,
                    std::optional<std::string> url = {}, std::vector<std::string> rel = {}) {
    LinkOccurrence result;
    result.id = std::move(id);
    result.text = std::move(text);
    if (href) result.destination = quiverbed::ResolvedReference{*href, std::move(url), {}};
    result.relationTokens = std::move(rel);
    result.evidence = EvidenceReference::document();
    return result;
}

Strings ids(const std::vector<ReportRow>& rows) {
    Strings result;
    for (const auto& row : rows) result.push_back(row.id());
    return result;
}

// Writes each group as its link ids joined with a plus sign, in group order: links a1 and a3
// together give "a1+a3". One string per group lets a single comparison check membership, order
// within a group and order of the groups.
Strings groupIDs(const std::vector<LinkGroup>& groups) {
    Strings result;
    for (const auto& group : groups) {
        std::string joined;
        for (const auto* link : group) joined += (joined.empty() ? "" : "+") + link->id;
        result.push_back(joined);
    }
    return result;
}

struct RowCase {
    const char* name;
    ReportRow row;
    std::string id;
    ReaderPane pane;
    bool isSectionHeader;
};

TEST(ReportRowAccessors, IdPaneAndSectionHeader) {
    // The text has no bearing on the row id: only the block id goes into it, giving "outline-b7".
    const HeadingEntry heading{"b7", 3, "Any text at any level", EvidenceReference::document()};
    // Both links point to the same place and form one row further down, which takes its id from
    // the first of them: "destination-a1".
    const auto first = link("a1", "First", "/x");
    const auto second = link("a2", "Second", "/x");
    const auto picture = image("img4", Alt{Alt::Missing{}});
    const auto item = ReaderContentItem::block(block("b2", Kind{Kind::Paragraph{}}), 0);
    // Same block id as the item above but segment 2. Segment 0 keeps the plain id "b2" and this
    // one becomes "b2-part2", so the segments of one block stay distinct in the list.
    const auto laterSegment = ReaderContentItem::block(block("b2", Kind{Kind::Paragraph{}}), 2);
    const auto imageItem = ReaderContentItem::image(image("img9", Alt{Alt::Empty{}}));
    quiverbed::ReviewIssue finding;
    finding.id = "missing-title";
    using Row = ReportRow;

    // A section row's id is its pane's title, and the overview is the one section that does not
    // count as a section header. Prefixes such as "outline-" and "image-details-" keep a block or
    // image that appears in the content pane and again in its own pane from sharing an id: img9 in
    // the content is plain "img9", while the card of img4 is "image-details-img4".
    const std::vector<RowCase> cases = {
        {"overview section", {Row::Section{ReaderPane::overview}}, "Overview", ReaderPane::overview, false},
        {"content section", {Row::Section{ReaderPane::content}}, "Content", ReaderPane::content, true},
        {"outline section", {Row::Section{ReaderPane::outline}}, "Outline", ReaderPane::outline, true},
        {"links section", {Row::Section{ReaderPane::links}}, "Links", ReaderPane::links, true},
        {"images section", {Row::Section{ReaderPane::images}}, "Images", ReaderPane::images, true},
        {"schema section", {Row::Section{ReaderPane::schema}}, "Schema", ReaderPane::schema, true},
        {"access section", {Row::Section{ReaderPane::access}}, "Access", ReaderPane::access, true},
        {"improvements section", {Row::Section{ReaderPane::improvements}}, "What to improve",
         ReaderPane::improvements, true},
        {"content block", {Row::Content{item}}, "b2", ReaderPane::content, false},
        {"later segment", {Row::Content{laterSegment}}, "b2-part2", ReaderPane::content, false},
        {"content image", {Row::Content{imageItem}}, "img9", ReaderPane::content, false},
        {"heading", {Row::Heading{&heading}}, "outline-b7", ReaderPane::outline, false},
        {"destination group", {Row::Link{{&first, &second}}}, "destination-a1", ReaderPane::links, false},
        {"image", {Row::Image{&picture}}, "image-details-img4", ReaderPane::images, false},
        {"previews", {Row::Preview{}}, "sharing-previews", ReaderPane::overview, false},
        {"finding", {Row::Finding{&finding}}, "finding-missing-title", ReaderPane::improvements, false},
        {"improvements end", {Row::SectionEnd{ReaderPane::improvements}}, "end-What to improve",
         ReaderPane::improvements, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.row.id(), c.id);
        EXPECT_EQ(c.row.pane(), c.pane);
        EXPECT_EQ(c.row.isSectionHeader(), c.isSectionHeader);
    }
}

// Rows of two reports of one page are alike when they show the same, whatever ids the page's nodes gave them.
TEST(ReportRowAccessors, RowsAreAlikeByWhatTheyShowNotByTheirIDs) {
    using Row = ReportRow;
    // Each call makes a separate block, so two rows with equal arguments share no storage and can
    // be alike only by value.
    const auto paragraph = [](std::string id, std::string text, std::int64_t segment = 0) {
        return Row{Row::Content{ReaderContentItem::block(block(std::move(id), Kind{Kind::Paragraph{}}, std::move(text)),
                                                         segment)}};
    };
    // The next two headings each change one field of this one: the first only the id, the second
    // only the level. A wrong likeness therefore points at the field that caused it.
    const HeadingEntry heading{"b7", 2, "Where they live", EvidenceReference::document()};
    const HeadingEntry renamedHeading{"b6", 2, "Where they live", EvidenceReference::document()};
    const HeadingEntry otherLevel{"b7", 3, "Where they live", EvidenceReference::document()};
    const auto dens = link("a1", "Dens", "/dens");
    const auto densRenamed = link("a4", "Dens", "/dens");
    // Reuses the id a1 with another text and destination, so a likeness that went by id would
    // wrongly match it with the Dens link.
    const auto food = link("a1", "Food", "/food");
    const auto otter = image("img3", Alt{Alt::Text{"An otter"}}, "/otter.jpg");
    const auto otterRenamed = image("img5", Alt{Alt::Text{"An otter"}}, "/otter.jpg");
    // Shares both id and source with the otter image and differs in the alternative text alone, so
    // that text has to be part of the likeness.
    const auto beaver = image("img3", Alt{Alt::Text{"A beaver"}}, "/otter.jpg");
    // Keeps the builder's default text, "Text", which the paragraph case uses as well. With the
    // same id and the same text, only the kind can tell the two rows apart.
    const auto level1 = Row{Row::Content{ReaderContentItem::block(block("b2", Kind{Kind::Heading{1}}), 0)}};
    const auto level2 = Row{Row::Content{ReaderContentItem::block(block("b2", Kind{Kind::Heading{2}}), 0)}};
    const struct {
        const char* name;
        Row left;
        Row right;
        bool alike;
    } cases[] = {
        {"a paragraph named anew", paragraph("b2", "Otters"), paragraph("b9", "Otters"), true},
        {"another text under the same id", paragraph("b2", "Otters"), paragraph("b2", "Beavers"), false},
        {"another segment", paragraph("b2", "Otters"), paragraph("b2", "Otters", 1), false},
        {"a paragraph and a heading of the same text",
         paragraph("b2", "Text"), level1, false},
        {"headings of other levels", level1, level2, false},
        {"an outline heading named anew", {Row::Heading{&heading}}, {Row::Heading{&renamedHeading}}, true},
        {"an outline heading of another level", {Row::Heading{&heading}}, {Row::Heading{&otherLevel}}, false},
        {"a destination named anew", {Row::Link{{&dens}}}, {Row::Link{{&densRenamed}}}, true},
        {"another destination", {Row::Link{{&dens}}}, {Row::Link{{&food}}}, false},
        {"an image's card named anew", {Row::Image{&otter}}, {Row::Image{&otterRenamed}}, true},
        {"another image under the same id", {Row::Image{&otter}}, {Row::Image{&beaver}}, false},
        {"a section", {Row::Section{ReaderPane::links}}, {Row::Section{ReaderPane::links}}, true},
        {"two sections", {Row::Section{ReaderPane::links}}, {Row::Section{ReaderPane::images}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the equality of the two likenesses with the expected flag, so the check fails
        // both when unlike rows match and when like rows differ.
        EXPECT_EQ(c.left.likeness() == c.right.likeness(), c.alike);
    }
}

// The keyboard's menu of a row opens the markup of a content item and of a heading, as their right-click menus do;
// other rows offer their secondary controls.
TEST(ReportRowActions, ContentItemsAndHeadingsOfferTheirMarkup) {
    const HeadingEntry heading{"b7", 3, "Watering", EvidenceReference::document()};
    const auto first = link("a1", "First", "/x");
    const auto picture = image("img4", Alt{Alt::Missing{}});
    using Row = ReportRow;
    using Selection = ReaderSelection;
    // The block is given as segment 1, yet its action selects the block id "b2" and not a segment
    // id: markup belongs to the whole block. The heading row likewise selects the block its entry
    // points to, not its own row id "outline-b7". An empty list means the row offers no markup
    // action here.
    const struct {
        const char* name;
        ReportRow row;
        std::vector<ReportRowAction> actions;
    } cases[] = {
        {"a block", {Row::Content{ReaderContentItem::block(block("b2", Kind{Kind::Paragraph{}}), 1)}},
         {{"Inspect Markup", Selection{Selection::Block{"b2"}}}}},
        {"an image in the content", {Row::Content{ReaderContentItem::image(image("img9", Alt{Alt::Empty{}}))}},
         {{"Inspect Markup", Selection{Selection::Image{"img9"}}}}},
        {"a heading", {Row::Heading{&heading}}, {{"Inspect Markup", Selection{Selection::Block{"b7"}}}}},
        {"a destination group", {Row::Link{{&first}}}, {}},
        {"an image", {Row::Image{&picture}}, {}},
        {"a section", {Row::Section{ReaderPane::access}}, {}},
    };
    for (const auto& testCase : cases) EXPECT_EQ(reportRowActions(testCase.row), testCase.actions) << testCase.name;
}

// A content row with nothing of its own to read is no stop of the keys; its markup is offered by the row it holds,
// the next one that is a stop.
TEST(ReportRowActions, RowsWithoutTextOfTheirOwnAreNoStopsAndTheRowTheyHoldOffersTheirMarkup) {
    using Row = ReportRow;
    using Selection = ReaderSelection;
    // Clearing the runs leaves a block that has a kind but no text of its own, as a list has when
    // its words sit in the paragraphs inside its items.
    const auto empty = [](std::string id, Kind kind) {
        auto result = block(std::move(id), std::move(kind));
        result.runs.clear();
        return Row{Row::Content{ReaderContentItem::block(result, 0)}};
    };
    // A block of another kind, also without text but carrying a visibility hint. The hint gives
    // the row something to read, so it stays a stop where the bare list and list item are not.
    auto hinted = block("hint", Kind{Kind::Other{"div"}});
    hinted.runs.clear();
    hinted.visibilityHints.push_back(ContentBlock::VisibilityHint::ariaHidden);
    // The positions matter below: 0 is the section row, 1 and 2 the textless list and list item, 3
    // the paragraph they hold, 4 the table, 5 the hinted block and 6 the image.
    const std::vector<Row> rows = {
        Row{Row::Section{ReaderPane::content}},
        empty("ul", Kind{Kind::List{false}}),
        empty("li", Kind{Kind::ListItem{}}),
        Row{Row::Content{ReaderContentItem::block(block("p", Kind{Kind::Paragraph{}}), 0)}},
        empty("table", Kind{Kind::Table{}}),
        Row{Row::Content{ReaderContentItem::block(hinted, 0)}},
        Row{Row::Content{ReaderContentItem::image(image("img", Alt{Alt::Empty{}}))}},
    };
    // Only the list and its item are skipped. The table is a stop even without runs, and so is the
    // image even with an empty alternative text.
    const std::vector<bool> stops = {true, false, false, true, true, true, true};
    for (std::size_t row = 0; row < rows.size(); ++row) EXPECT_EQ(isReadingStop(rows[row]), stops[row]) << row;

    // The row's own action comes first under the plain title, then those of the skipped rows
    // before it, in list order. Their titles carry the element name, since three entries reading
    // "Inspect Markup" could not be told apart in one menu.
    const std::vector<ReportRowAction> held = {{"Inspect Markup", Selection{Selection::Block{"p"}}},
                                               {"Inspect UL markup", Selection{Selection::Block{"ul"}}},
                                               {"Inspect LI markup", Selection{Selection::Block{"li"}}}};
    EXPECT_EQ(reportRowActions(rows, 3), held);
    // The row just before the table is the paragraph, itself a stop, so nothing is handed on and
    // the table offers just its own actions. The list and its item already went to the paragraph
    // and must not turn up a second time.
    EXPECT_EQ(reportRowActions(rows, 4), reportRowActions(rows[4]));
    EXPECT_EQ(reportRowActions(rows, 0), reportRowActions(rows[0]));
    // Seven is one past the last row. An index outside the list gives no actions instead of
    // reading beyond the end.
    EXPECT_TRUE(reportRowActions(rows, 7).empty());
}

// The end row's id is "end-" followed by the section title, which keeps it distinct from the
// section row of the same pane.
constexpr const char* kImprovementsEnd = "end-What to improve";
// Every section row, and the What to improve pane's end row.
const Strings kEmptyReport = {"Overview", "sharing-previews", "Content", "Outline",         "Links",
                              "Images",   "Schema",           "Access",  "What to improve", kImprovementsEnd};

// Each finding the find text keeps is a row of its own between the What to improve section row and the pane's end
// row (its prompt button and note), which ends the report.
TEST(ReportRowList, FindingsFollowTheirSectionRowOneRowEach) {
    // The recommendation is the same for all findings, so searching for "change" must keep all
    // three, while titles and observations differ enough for the other searches to pick out one.
    const auto issue = [](std::string id, std::string title, std::string observation) {
        quiverbed::ReviewIssue value;
        value.id = std::move(id);
        value.title = std::move(title);
        value.observation = std::move(observation);
        value.recommendation = "Change it";
        return value;
    };
    const std::vector<quiverbed::ReviewIssue> issues = {issue("no-title", "Title missing", "No title element"),
                                                        issue("no-alt", "Image without alt", "One image"),
                                                        issue("noindex", "Indexing prohibited", "noindex found")};
    const struct {
        const char* name;
        std::string findText;
        Strings findingRows;
    } cases[] = {
        {"no find text", "", {"finding-no-title", "finding-no-alt", "finding-noindex"}},
        {"a title", "image", {"finding-no-alt"}},
        {"an observation, any case", "NOINDEX", {"finding-noindex"}},
        {"the recommendation", "change", {"finding-no-title", "finding-no-alt", "finding-noindex"}},
        {"nothing", "sitemap", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The other panes get empty lists, so any row beyond the empty report's must come from the
        // findings.
        const auto rows =
            ReportRows::rows({}, {}, {}, {}, ReportRows::filteredFindings(issues, testCase.findText));
        auto expected = kEmptyReport;
        // The last entry of the empty report is the end row, so inserting one place before the end
        // puts the findings between "What to improve" and that row. For "image" this gives "What
        // to improve", "finding-no-alt", "end-What to improve".
        expected.insert(expected.end() - 1, testCase.findingRows.begin(), testCase.findingRows.end());
        EXPECT_EQ(ids(rows), expected);
        // The end row is the last of its pane whether or not findings are shown, so neither the
        // section row nor a finding may be reported as last, even when the search leaves no
        // findings.
        const auto last = ReportRows::lastRowIDs(rows);
        EXPECT_FALSE(last.contains("What to improve"));
        for (const auto& finding : testCase.findingRows) EXPECT_FALSE(last.contains(finding));
        EXPECT_TRUE(last.contains(kImprovementsEnd));
    }
}

TEST(ReportRowList, EmptyPageHasItsSectionRowsAndEveryGroupEnds) {
    // Leaving out the findings argument means no findings, and the improvements pane still gets
    // its end row.
    const auto rows = ReportRows::rows({}, {}, {}, {});
    EXPECT_EQ(ids(rows), kEmptyReport);
    const auto last = ReportRows::lastRowIDs(rows);
    // Eight of the ten rows are last in their pane. "Overview" is missing because the previews row
    // follows it, and "What to improve" because the end row does; each other section row stands
    // alone and so closes its own pane.
    EXPECT_EQ(last, (std::unordered_set<std::string>{"sharing-previews", "Content", "Outline", "Links", "Images",
                                                     "Schema", "Access", kImprovementsEnd}));
}

TEST(ReportRowList, FindTextMatchingNothingLeavesTheSectionRows) {
    // The page has a heading, a paragraph, a link and an image, so each of the filters has
    // something to drop. Without them the result would equal the empty report for the wrong
    // reason.
    const AnalysedPage page(R"(<main><h1>Title</h1><p>Text <a href="/x">link</a> <img src=a.png alt=A></p></main>)");
    const std::string search = "zzz-nowhere";
    const auto rows = ReportRows::rows(
        ReportRows::contentItems(nullptr, page.snapshot, &page.document, false, search),
        ReportRows::filteredHeadings(page.snapshot, search), ReportRows::linkGroups(page.snapshot, search),
        ReportRows::filteredImages(page.snapshot, search));
    EXPECT_EQ(ids(rows), kEmptyReport);
}

TEST(ReportRowList, PanesInOrderWithItemRowsAndGroupEnds) {
    const auto paragraph = ReaderContentItem::block(block("p1", Kind{Kind::Paragraph{}}), 0);
    const auto second = ReaderContentItem::block(block("p2", Kind{Kind::Paragraph{}}), 0);
    const HeadingEntry h1{"h1", 1, "Title", EvidenceReference::document()};
    const auto a = link("a", "A", "/a");
    const auto picture = image("i", Alt{Alt::Text{"Cat"}});
    // The second link group is empty on purpose. A destination row is named after its first link,
    // which an empty group does not have.
    const auto rows = ReportRows::rows({paragraph, second}, {&h1}, {{&a}, {}}, {&picture});
    EXPECT_EQ(ids(rows), (Strings{"Overview", "sharing-previews", "Content", "p1", "p2", "Outline", "outline-h1",
                                  "Links", "destination-a", "Images", "image-details-i", "Schema", "Access",
                                  "What to improve", kImprovementsEnd}))
        << "an empty destination group gets no row";
    // A section row is last only while its pane has no items. With p1 and p2 in the content pane,
    // p2 takes over from "Content", while "Schema" and "Access" have no item rows here and stay
    // last themselves.
    EXPECT_EQ(ReportRows::lastRowIDs(rows),
              (std::unordered_set<std::string>{"sharing-previews", "p2", "outline-h1", "destination-a",
                                               "image-details-i", "Schema", "Access", kImprovementsEnd}));
}

// The expected groups are written in the notation of groupIDs, so "a1+a3" stands for one group of
// two links.
struct GroupCase {
    const char* name;
    std::vector<LinkOccurrence> links;
    std::string search;
    Strings groups;
};

TEST(ReportRowLinkGroups, KeysAndFindText) {
    // Links group by resolved URL when there is one, otherwise by the written reference, and a
    // group stands where its first link stood. In the "nofollow" case r1 and r5 match by relation
    // token, r3 by href and r4 by text in another case; r2 shares its URL with r1 but matches
    // nothing, so it is left out of their group. In the last case w1 has neither a space in its
    // text nor a destination and is kept all the same.
    const std::vector<GroupCase> cases = {
        {"relative and absolute reference to one URL share a group, named by the first",
         {link("a1", "Rel", "/x", "https://example.com/x"), link("a2", "Other", "/y", "https://example.com/y"),
          link("a3", "Abs", "https://example.com/x", "https://example.com/x")},
         "",
         {"a1+a3", "a2"}},
        {"links without a destination never share a group",
         {link("m1", "No href", std::nullopt), link("m2", "No href", std::nullopt)},
         "",
         {"m1", "m2"}},
        {"unresolved references group by the text as written, spacing included",
         {link("s1", "Go", "javascript:void(0)"), link("s2", "Go", "javascript:void(0)"),
          link("s3", "Go", " javascript:void(0)")},
         "",
         {"s1+s2", "s3"}},
        {"relation tokens, text and href are searched; groups form from the matches only",
         {link("r1", "Sponsor", "/s", "https://example.com/s", {"nofollow", "sponsored"}),
          link("r2", "Plain", "/s", "https://example.com/s"),
          link("r3", "Follow", "/nofollow-policy", "https://example.com/nofollow-policy"),
          link("r4", "NoFollow reasons", "/r", "https://example.com/r"),
          link("r5", "Plain", "/s", "https://example.com/s", {"nofollow"})},
         "nofollow",
         {"r1+r5", "r3", "r4"}},
        {"a single space matches every link",
         {link("w1", "One", std::nullopt), link("w2", "Two", "/t", "https://example.com/t")},
         " ",
         {"w1", "w2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageSnapshot snapshot;
        // Only the links are filled in, as they are all that grouping has to look at here.
        snapshot.links = c.links;
        EXPECT_EQ(groupIDs(ReportRows::linkGroups(snapshot, c.search)), c.groups);
    }
}

TEST(ReportRowLinkGroups, AnalysedPageGroupsRelativeWithAbsolute) {
    // The relative "/about" has to resolve against the page's own URL to meet the absolute link in
    // one group. The mail link and the anchor without an href lie between and around them, so
    // grouping must also work for links that are not neighbours.
    const AnalysedPage page(R"(<p><a href="/about">About</a> <a href="mailto:x@example.com">Mail</a>
        <a href="https://example.com/about">About again</a> <a>Plain anchor</a></p>)");
    const auto groups = ReportRows::linkGroups(page.snapshot, "");
    // Stops the test here when there are no groups, because calling front on an empty vector below
    // would be undefined behaviour.
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().size(), 2u);
    EXPECT_EQ(groups.front().front()->text, "About");
}

// Headings and images are both checked for each search, so a case also shows what one filter must
// leave out when the text matches only the other kind.
struct FilterCase {
    const char* name;
    std::string search;
    Strings headings;
    Strings images;
};

TEST(ReportRowFilters, HeadingsAndImages) {
    PageSnapshot snapshot;
    snapshot.headings = {{"h1", 1, "Welcome", EvidenceReference::document()},
                         {"h2", 2, "Opening hours", EvidenceReference::document()},
                         {"h3", 2, "ÉTÉ Menu", EvidenceReference::document()}};
    // The four images cover the alternative text states with and without a source. Since deco and
    // svg have no source, they can only be found through their alternative text or its
    // description.
    snapshot.images = {image("none", Alt{Alt::Missing{}}, "/hero.png"), image("deco", Alt{Alt::Empty{}}),
                       image("cat", Alt{Alt::Text{"A cat"}}, "/pets/cat.jpg"),
                       image("svg", Alt{Alt::Text{"Logo"}})};
    // For "o" the headings "Welcome" and "Opening hours" match and "ÉTÉ Menu" does not; cat drops
    // out because neither "A cat" nor "/pets/cat.jpg" has the letter. "hours " finds nothing
    // because "Opening hours" ends without a space, which trimming the find text would hide. A
    // single space keeps svg although "Logo" has none, whereas headings need a space in their
    // text.
    const std::vector<FilterCase> cases = {
        {"empty find text keeps everything", "", {"h1", "h2", "h3"}, {"none", "deco", "cat", "svg"}},
        {"a single space: headings with a space, every image", " ", {"h2", "h3"}, {"none", "deco", "cat", "svg"}},
        {"missing alt attributes by their description", "MISSING", {}, {"none"}},
        {"empty alt by its description", "decorative", {}, {"deco"}},
        {"image source as written", "pets/", {}, {"cat"}},
        {"case folding beyond ASCII", "été", {"h3"}, {}},
        {"the find text is not trimmed", "hours ", {}, {}},
        {"headings by text, images by alt", "o", {"h1", "h2"}, {"none", "deco", "svg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strings headings;
        for (const auto* heading : ReportRows::filteredHeadings(snapshot, c.search))
            headings.push_back(heading->blockID);
        Strings images;
        for (const auto* shown : ReportRows::filteredImages(snapshot, c.search)) images.push_back(shown->id);
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(images, c.images);
    }
}

// The content rows follow the main-content flag; the outline, link and image rows do not.
TEST(ReportRowList, MainOnlyLimitsContentRowsOnly) {
    // The header outside the main element holds a heading, a link and an image of its own. If the
    // flag reached the outline, link or image rows, they would lose entries and the comparison
    // below would fail.
    const AnalysedPage page(R"(<header><h2 id=side>Site</h2><p id=nav>Menu <a href="/home">Home</a>
        <img src=logo.png alt=Logo></p></header><main><h1 id=title>Title</h1><p id=body>Body text</p></main>)");
    // The flag and the cache go to contentItems alone; the other three filters take neither, which
    // is what keeps their rows the same in both modes.
    auto rowsFor = [&](bool mainOnly, ReaderRenderCache* cache) {
        return ids(ReportRows::rows(
            ReportRows::contentItems(cache, page.snapshot, &page.document, mainOnly, ""),
            ReportRows::filteredHeadings(page.snapshot, ""), ReportRows::linkGroups(page.snapshot, ""),
            ReportRows::filteredImages(page.snapshot, "")));
    };
    const auto all = rowsFor(false, nullptr);
    const auto main = rowsFor(true, nullptr);
    // Takes the rows strictly between the two section rows, leaving both out. This relies on both
    // being present, which holds because section rows are listed even for an empty page.
    auto contentRows = [](const Strings& rows) {
        const auto from = std::find(rows.begin(), rows.end(), "Content");
        const auto to = std::find(rows.begin(), rows.end(), "Outline");
        return Strings(from + 1, to);
    };
    auto otherRows = [](const Strings& rows) { return Strings(std::find(rows.begin(), rows.end(), "Outline"), rows.end()); };
    const auto mainContent = contentRows(main);
    const auto allContent = contentRows(all);
    // Row ids come from the analysed block's own id, so the block is looked up by the name in the
    // markup instead of assuming the two are equal.
    const auto outside = page.block("nav").id;
    EXPECT_EQ(std::count(mainContent.begin(), mainContent.end(), outside), 0);
    // Exactly one row may carry the plain id, even if the block is cut into segments around its
    // image, because later segments have a "-part" suffix.
    EXPECT_EQ(std::count(allContent.begin(), allContent.end(), outside), 1);
    EXPECT_EQ(std::count(mainContent.begin(), mainContent.end(), page.block("body").id), 1);
    EXPECT_EQ(otherRows(main), otherRows(all));

    // A render cache gives the same rows as the direct computation.
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    // Both modes run on the same cache, main content first, so rows kept for one value of the flag
    // must not be returned for the other.
    EXPECT_EQ(rowsFor(true, &cache), main);
    EXPECT_EQ(rowsFor(false, &cache), all);
}

}  // namespace ReportRowTests
} // namespace quiverleaf
