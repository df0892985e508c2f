/*
 * Tests the index that turns an anchor, such as a section name or a content item's id, into the
 * row of the report list to scroll to. Small helpers build content items with chosen document
 * paths, ReportRows::rows lays them out as report rows, and ReaderReportAnchorIndex is built from
 * those rows and the full item list. Items without a row of their own are found through the table
 * row whose path begins theirs. The last test covers the request value that carries such an anchor
 * as its target.
 */
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/ReaderReportNavigationRequest.h"
#include "Quiverleaf/Model/Report/ReaderReportAnchorIndex.h"

namespace quiverleaf {
namespace ReaderReportAnchorIndexTests {

using Kind = ContentBlock::Kind;
using quiverbed::ChildPath;
using Row = ReportRow;
using Map = std::unordered_map<std::string, std::size_t>;

ReaderContentItem blockItem(std::string id, Kind kind, EvidenceReference evidence) {
    ContentBlock block;
    block.id = std::move(id);
    block.kind = std::move(kind);
    block.evidence = std::move(evidence);
    return ReaderContentItem::block(std::move(block), 0);
}

// The node name is the same for all items, so only the child path tells them apart in these tests.
EvidenceReference dom(std::initializer_list<std::int64_t> path) {
    return EvidenceReference::dom("n", ChildPath(path));
}

ReaderContentItem table(std::string id, std::initializer_list<std::int64_t> path) {
    return blockItem(std::move(id), Kind{Kind::Table{}}, dom(path));
}

ReaderContentItem cell(std::string id, std::initializer_list<std::int64_t> path) {
    return blockItem(std::move(id), Kind{Kind::Paragraph{}}, dom(path));
}

ReaderContentItem picture(std::string id, EvidenceReference evidence) {
    ImageOccurrence image;
    image.id = std::move(id);
    image.evidence = std::move(evidence);
    return ReaderContentItem::image(std::move(image));
}

// Overview, previews, Content at 0-2; the content rows from 3; then the seven remaining section rows and the end of
// What to improve.
std::vector<Row> reportWith(const std::vector<ReaderContentItem>& contentRows) {
    // The empty lists leave headings, link groups and images without rows, which keeps the row
    // numbers a matter of contentRows alone.
    return ReportRows::rows(contentRows, {}, {}, {});
}

// The expected entries for the fixed rows. With two content rows at 3 and 4, Outline is 3 + 2 = 5,
// What to improve is 10 and its end row is 11.
Map sectionsFrom(std::size_t contentRows) {
    Map map = {{"Overview", 0}, {"sharing-previews", 1}, {"Content", 2}};
    const std::size_t outline = 3 + contentRows;
    const char* rest[] = {"Outline", "Links", "Images", "Schema", "Access", "What to improve", "end-What to improve"};
    for (std::size_t i = 0; i < 7; ++i) map[rest[i]] = outline + i;
    return map;
}

// contentRows become rows of the list; items is what the index may search for nested anchors. An
// item that is only in items has no row of its own.
struct AnchorCase {
    const char* name;
    std::vector<ReaderContentItem> contentRows;
    std::vector<ReaderContentItem> items;  // all items, nested ones included
    Map nested;                            // the entries beyond the row ids
};

TEST(ReaderReportAnchorIndex, NestedItemsMapToTheirTableRow) {
    const auto outer = table("outer", {1, 0});
    const auto inner = table("inner", {1, 0, 0, 0, 1, 0});
    // Containment means that the table's path is a prefix of the item's path: {1, 0} holds {1, 0,
    // 0, 0, 2} and {1, 0} itself, but not {1, 1}. When two table rows qualify, the earlier row
    // wins. With inner at row 3 and outer at 4, "deep" maps to 3, while "shallow" lies only in
    // outer and maps to 4. An item with its own row keeps that row, even inside another table.
    const std::vector<AnchorCase> cases = {
        {"without tables only row ids", {cell("p", {0})}, {cell("p", {0}), cell("q", {0, 1})}, {}},
        {"a cell inside the table, and one with the table's own path",
         {cell("p", {0}), outer},
         {cell("p", {0}), outer, cell("c1", {1, 0, 0, 0, 2}), cell("same", {1, 0}), cell("beside", {1, 1})},
         {{"c1", 4}, {"same", 4}}},
        {"a table nested in a table: the first table row wins",
         {outer, inner},
         {outer, inner, cell("deep", {1, 0, 0, 0, 1, 0, 3})},
         {{"deep", 3}}},
        {"row order decides, not depth",
         {inner, outer},
         {inner, outer, cell("deep", {1, 0, 0, 0, 1, 0, 3}), cell("shallow", {1, 0, 2})},
         {{"deep", 3}, {"shallow", 4}}},
        {"a table without document evidence holds nothing",
         {blockItem("flat", Kind{Kind::Table{}}, EvidenceReference::document())},
         {blockItem("flat", Kind{Kind::Table{}}, EvidenceReference::document()), cell("c", {0, 0})},
         {}},
        {"an item without document evidence maps to nothing",
         {outer},
         {outer, blockItem("whole", Kind{Kind::Paragraph{}}, EvidenceReference::document()),
          picture("img-in", dom({1, 0, 4})), picture("img-doc", EvidenceReference::document())},
         {{"img-in", 3}}},
        {"only a table block contains: a paragraph row with a prefix path does not",
         {cell("wrapper", {1})},
         {cell("wrapper", {1}), cell("child", {1, 0})},
         {}},
        {"an empty table path contains every document item",
         {table("root", {})},
         {table("root", {}), cell("anywhere", {7, 3})},
         {{"anywhere", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = reportWith(c.contentRows);
        const ReaderReportAnchorIndex index(rows, c.items);
        Map expected = sectionsFrom(c.contentRows.size());
        // Content rows begin at 3, after Overview, the previews and the Content section row.
        for (std::size_t i = 0; i < c.contentRows.size(); ++i) expected[c.contentRows[i].id()] = 3 + i;
        for (const auto& [id, row] : c.nested) expected[id] = row;
        // Comparing the whole map also catches surplus entries, which looking up the expected ids
        // one by one would miss.
        EXPECT_EQ(index.rowsByAnchor(), expected);
        for (const auto& [id, row] : expected) EXPECT_EQ(index.rowOf(id), row) << id;
        for (const auto& item : c.items) {
            // Items that the case does not expect must give an empty result rather than some
            // fallback row.
            if (expected.contains(item.id())) continue;
            EXPECT_EQ(index.rowOf(item.id()), std::nullopt) << item.id();
        }
        // The two vectors run parallel to the rows, so their sizes are asserted before the loop
        // indexes them.
        ASSERT_EQ(index.rowIDs.size(), rows.size());
        ASSERT_EQ(index.panes.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(index.rowIDs[i], rows[i].id());
            EXPECT_EQ(index.panes[i], rows[i].pane());
        }
    }
}

// Three leading rows, two content rows and seven closing ones make 12. Both copies keep their
// place in rowIDs, at 3 and 4, while the lookup answers with the first.
TEST(ReaderReportAnchorIndex, RepeatedRowIDKeepsTheFirstRow) {
    const auto p = cell("p", {0});
    const ReaderReportAnchorIndex index(reportWith({p, p}), {p});
    EXPECT_EQ(index.rowIDs.size(), 12u);
    EXPECT_EQ(index.rowOf("p"), 3u);
}

// Each changed copy differs in one part only: a row id, a pane or the anchor mapping. Equality has
// to look at all three. Row 4 is the paragraph "p", after the table at 3.
TEST(ReaderReportAnchorIndex, Equality) {
    const auto rows = reportWith({table("t", {1}), cell("p", {2})});
    const std::vector<ReaderContentItem> items = {table("t", {1}), cell("c", {1, 0}), cell("p", {2})};
    const ReaderReportAnchorIndex index(rows, items);
    EXPECT_EQ(index, ReaderReportAnchorIndex(rows, items));

    auto otherID = index;
    otherID.rowIDs[4] = "q";
    auto otherPane = index;
    otherPane.panes[4] = ReaderPane::outline;
    // The same rows, without the item nested in the table.
    ReaderReportAnchorIndex otherMapping(rows, {table("t", {1}), cell("p", {2})});
    for (const auto* changed : {&otherID, &otherPane, &otherMapping}) EXPECT_NE(index, *changed);
}

// The id survives a new report stamp, so a restamped request can be recognised as the same
// navigation, although the two values compare unequal.
TEST(ReaderReportNavigationRequestValue, RestampingKeepsIdentity) {
    const ReaderReportNavigationRequest request{UUID::random(), "Outline", ReaderPane::outline, UUID::random()};
    const auto report = UUID::random();
    const auto restamped = request.withReportID(report);
    EXPECT_EQ(restamped.id, request.id);
    EXPECT_EQ(restamped.target, request.target);
    EXPECT_EQ(restamped.pane, request.pane);
    EXPECT_EQ(restamped.reportID, report);
    EXPECT_NE(restamped, request);
}

}  // namespace ReaderReportAnchorIndexTests
} // namespace quiverleaf
