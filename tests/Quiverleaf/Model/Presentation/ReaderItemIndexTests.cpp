/*
 * Checks that an item index gives the same answers as a scan of the whole item list, and that its
 * cost stays in proportion to the table. A page's HTML is analysed and put in a render cache; the
 * cache's item list feeds both the scan and the path index, so the results can be compared item
 * for item. A plain scan of the markup checks the page index's record of tables with spans in the
 * same pass. The second half builds tables of growing size, reads them whole and compares the step
 * counts that the index keeps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/ReaderItemIndex.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace ReaderItemIndexTests {

using testing::AnalysedPage;
using Kind = ContentBlock::Kind;

struct IndexedPage {
    std::string name;
    std::string html;
    std::string query;  // the filter's find text

    // GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name
    // rather than by the bytes of the struct.
    friend void PrintTo(const IndexedPage& page, std::ostream* out) { *out << page.name; }
};

// Whether any block inside the table's markup declares a span, by child path: what the page index tells at once.
bool usesSpansByScan(const ContentBlock& table, const PageSnapshot& snapshot) {
    const auto* root = domReference(table.evidence);
    for (const auto& block : snapshot.blocks) {
        const auto* dom = domReference(block.evidence);
        // A path starts with itself, so a span on the table's own tag counts, and so does one in a
        // table nested in a cell, like the inner colspan in SpansAndStrayText. Without a DOM
        // reference on either side there is no path to compare, and the block is passed over.
        if (!root || !dom || !dom->childPath.startsWith(root->childPath)) continue;
        for (const auto& attribute : block.attributes) {
            if (attribute.name == "colspan" || attribute.name == "rowspan") return true;
        }
    }
    return false;
}

class ReaderItemIndexOfPages : public ::testing::TestWithParam<IndexedPage> {};

// For every block of the page as the root, and every table, the index finds what a scan of every item finds: by
// the document's places (the render cache's index) and by child paths (without a document).
TEST_P(ReaderItemIndexOfPages, FindsWhatTheScanFinds) {
    const AnalysedPage page(GetParam().html);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto all = cache.items(false, GetParam().query, false);
    const auto byPlace = cache.itemIndex(false, GetParam().query);
    const ReaderItemIndex byPath(all);
    const ReaderPresentationIndex pageIndex(page.snapshot, &page.document);

    // Counts the roots that hold items, so that the comparisons can't all pass on empty lists.
    std::size_t nonEmpty = 0;
    for (const auto& block : page.snapshot.blocks) {
        const auto scanned = ReaderPresentation::topLevelItems(*all, block.evidence);
        nonEmpty += scanned.empty() ? 0 : 1;
        EXPECT_EQ(byPlace->topLevelItems(block.evidence), scanned) << "by place, inside " << block.id;
        EXPECT_EQ(byPath.topLevelItems(block.evidence), scanned) << "by path, inside " << block.id;
        if (!std::holds_alternative<Kind::Table>(block.kind.value)) continue;
        const auto tableScanned = ReaderPresentation::tableItems(block, *all, page.snapshot);
        EXPECT_EQ(byPlace->tableItems(block, pageIndex), tableScanned) << "by place, table " << block.id;
        EXPECT_EQ(byPath.tableItems(block, pageIndex), tableScanned) << "by path, table " << block.id;
        // Compared as a bool, so a table wrongly recorded as having spans fails as well as one
        // left out.
        EXPECT_EQ(pageIndex.tablesWithSpans.contains(block.id), usesSpansByScan(block, page.snapshot)) << block.id;
    }
    EXPECT_GT(nonEmpty, 0u) << "the page's blocks hold items";
    // Evidence that stands for the document as a whole is not a root: the index gives nothing for
    // it rather than the full list.
    EXPECT_TRUE(byPlace->topLevelItems(EvidenceReference::document()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    ReaderItemIndex, ReaderItemIndexOfPages,
    ::testing::Values(
        IndexedPage{"NestedTables",
                    "<p>Before</p><table id=outer><caption>Outer</caption><tr><td>A<table id=inner><tr><td>Deep"
                    "<table><tr><td>Deeper</td></tr></table></td><td>Beside</td></tr></table>after inner</td>"
                    "<td>B</td></tr><tr><td>C</td></tr></table><p>After</p>",
                    ""},
        IndexedPage{"CellsHoldingListsAndImages",
                    "<table><tr><td><ul><li>One</li><li>Two <img src=a.png alt=A> three<ol><li>Deep</li></ol></li>"
                    "</ul></td><td><img src=b.png alt=B></td><td><p>Text</p><img src=c.png alt=C><p>More</p></td>"
                    "</tr></table>",
                    ""},
        IndexedPage{"RowsWithoutText",
                    "<table><tr></tr><tr><td></td><td> </td></tr><tr><td>Only</td></tr><tr><th></th></tr></table>"
                    "<table></table>",
                    ""},
        IndexedPage{"SpansAndStrayText",
                    "<table id=t>Stray<tr><td colspan=2>Wide</td></tr><tr><td rowspan=3>Tall</td><td>x</td></tr>"
                    "</table><table><tr><td>No spans<table><tr><td colspan=2>Inner wide</td></tr></table></td>"
                    "</tr></table><table><tr><td>Plain</td></tr></table>",
                    ""},
        IndexedPage{"TableInAListItemSplitByAnImage",
                    "<ul><li>Item<table><caption>Prices <img src=p.png alt=P> more</caption><tr><td>Cell "
                    "<img src=c.png alt=C> text</td></tr></table></li></ul>",
                    ""},
        IndexedPage{"TablesSideBySideFiltered",
                    "<div><table><tr><td>apple</td><td>pear</td></tr></table><table><tr><td>apple pie</td></tr>"
                    "</table></div><p>apple</p>",
                    "apple"},
        IndexedPage{"LinksAndHeadingsInCells",
                    "<table><thead><tr><th>Name</th><th>Link</th></tr></thead><tbody><tr><td><h3>Head</h3></td>"
                    "<td><a href=/a>a</a> and <a href=/b>b</a></td></tr></tbody><tfoot><tr><td>Foot</td></tr>"
                    "</tfoot></table>",
                    ""}));

// A table of rows of three cells (a link, text, a number), built into its view: the lookups cost in proportion
// to the table, so four times the rows cost about four times the steps, where a scan per cell would cost sixteen.
std::string tablePage(int rows) {
    std::string html = "<table>";
    for (int row = 0; row < rows; ++row) {
        // Row 3, for instance, links the words Row 3 to /r3 and holds Text 3 and 21.
        html += "<tr><td><a href=/r" + std::to_string(row) + ">Row " + std::to_string(row) + "</a></td><td>Text " +
                std::to_string(row) + "</td><td>" + std::to_string(row * 7) + "</td></tr>";
    }
    return html + "</table>";
}

// Gives the steps counted by the context's index while a table of this many rows is built and read
// through.
std::size_t tableSteps(int rows) {
    const AnalysedPage page(tablePage(rows));
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, false);
    const ContentBlock* table = nullptr;
    for (const auto& block : page.snapshot.blocks) {
        if (std::holds_alternative<Kind::Table>(block.kind.value)) table = &block;
    }
    // An ASSERT macro returns without a value and can't be used in a function that returns one, so
    // the null case is left by hand.
    EXPECT_TRUE(table);
    if (!table) return 0;
    const auto view = ContentRows::table(*table, context);
    EXPECT_EQ(view.lineCount(), static_cast<std::size_t>(rows));
    // The rows are fetched only for the lookups they may cause, so that these are in the count
    // too.
    for (std::size_t line = 0; line < view.lineCount(); ++line) view.lines->row(line);
    return context.itemIndex().steps();
}

TEST(ReaderItemIndex, TableLookupsGrowWithTheTable) {
    std::size_t previous = tableSteps(100);
    // Each size is four times the one before. The limit of six leaves room above fourfold growth
    // and stays well below sixteenfold: if 100 rows took 1000 steps, 400 rows must take fewer than
    // 6000.
    for (const int rows : {400, 1600}) {
        const std::size_t steps = tableSteps(rows);
        EXPECT_LT(steps, 6 * previous) << rows << " rows: " << steps << " steps after " << previous;
        previous = steps;
    }
}

}  // namespace ReaderItemIndexTests
}  // namespace quiverleaf
