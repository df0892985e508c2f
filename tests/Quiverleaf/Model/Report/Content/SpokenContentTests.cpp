#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Content/SpokenContent.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace SpokenContentTests {

using testing::AnalysedPage;

// A list page's table: a line of header cells, lines of data with a link, an image and an empty cell, a line wider
// than the header and a nested table.
constexpr const char* kFilmsPage = R"(<main><table id=films>
<tr><th>Year</th><th>Title</th><th>Notes</th></tr>
<tr><td>1947</td><td><a href="https://share.example/intent?text=Rope&url=https%3A%2F%2Fexample.com">Rope</a></td><td></td></tr>
<tr><td>1948</td><td><img src=/poster.png alt="Poster of Lifeboat"></td><td>Remade.</td><td>Extra</td></tr>
<tr><td>1949</td><td>Spellbound <table><tr><td>Inner one</td><td>Inner two</td></tr></table></td><td>Won?</td></tr>
</table>
<table id=plain><tr><td>Tea</td><td>Green</td></tr><tr><th>Coffee</th><td>Black</td></tr></table>
<table id=empty></table></main>)";

// An encyclopedia's infobox: a caption, a picture spanning the first line, then a header cell and its value a line.
constexpr const char* kInfoboxPage = R"(<main><table id=infobox><caption>Otterland Basin</caption>
<tr><th colspan=2><img src=/map.png alt="Map of the basin"></th></tr>
<tr><th scope=row>Area</th><td>48,200 km²</td></tr>
<tr><th scope=row>Countries</th><td><a href=/n>Northland</a>, <a href=/s>Southmark</a></td><td>2020</td></tr>
<tr><th>Rivers</th><th>Lakes</th></tr>
</table></main>)";

ContentTable tableOf(const AnalysedPage& page, const char* id) {
    // The table's lines are built as they are read, after this returns.
    auto cache = std::make_shared<ReaderRenderCache>(page.sharedSnapshot(), page.document);
    ContentRowContext context(page.snapshot, &page.document, cache.get(), false, "", 17, true);
    context.keep(cache);
    return ContentRows::table(page.block(id), context);
}

// Each line says its cells in order, below a header line each after its column's header, else after the header cell
// leading it, the empty ones left out; a link by its words, not its address; an image by its alternative text.
TEST(SpokenContent, ATableIsReadLineByLineWithItsColumnHeaders) {
    const AnalysedPage page(kFilmsPage);
    const auto films = tableOf(page, "films");
    const auto plain = tableOf(page, "plain");
    const AnalysedPage infoboxPage(kInfoboxPage);
    const auto infobox = tableOf(infoboxPage, "infobox");
    const struct {
        const char* name;
        const ContentTable& table;
        std::size_t line;
        std::string spoken;
    } cases[] = {
        {"the header line names the columns", films, 0, "Year. Title. Notes"},
        {"a link by its words, an empty cell left out", films, 1, "Year: 1947. Title: Rope"},
        {"an image by its alternative text; a cell past the headers alone", films, 2,
         "Year: 1948. Title: Poster of Lifeboat. Notes: Remade. Extra"},
        {"a nested table read within its cell; a question ends its sentence", films, 3,
         "Year: 1949. Title: Spellbound. Inner one. Inner two. Notes: Won?"},
        {"no header line: the cells alone", plain, 0, "Tea. Green"},
        {"a header cell leading a line below no header line names the rest", plain, 1, "Coffee: Black"},
        {"past the last line", plain, 2, ""},
        {"a lone header cell over a wider table is a title, read alone", infobox, 0, "Map of the basin"},
        {"below a title line, no column's header: the line's own header", infobox, 1, "Area: 48,200 km²"},
        {"the line's own header before all the rest", infobox, 2, "Countries: Northland, Southmark. 2020"},
        {"a line of header cells only is read as it stands", infobox, 3, "Rivers. Lakes"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(SpokenContent::tableLine(testCase.table, testCase.line), testCase.spoken) << testCase.name;
    }
}

TEST(SpokenContent, ATableSaysItsSizeAndEachLineItsPlace) {
    const AnalysedPage page(kFilmsPage);
    EXPECT_EQ(SpokenContent::tableSummary(tableOf(page, "films")), "Table, 4 rows, 4 columns");
    EXPECT_EQ(SpokenContent::tableSummary(tableOf(page, "plain")), "Table, 2 rows, 2 columns");
    EXPECT_EQ(SpokenContent::tableSummary(tableOf(page, "empty")), "Table, 0 rows, 0 columns");
    // Its caption, shown under the badge, is said with its size.
    EXPECT_EQ(SpokenContent::tableSummary(tableOf(AnalysedPage(kInfoboxPage), "infobox")),
              "Table, 4 rows, 3 columns. Otterland Basin");
    // A line without words still says something as a stop of its own.
    const AnalysedPage blank(R"(<table id=blank><tr><td>One</td></tr><tr><td></td><td> </td></tr></table>)");
    const auto blankTable = tableOf(blank, "blank");
    EXPECT_EQ(SpokenContent::tableLineName(blankTable, 0), "One");
    EXPECT_EQ(SpokenContent::tableLineName(blankTable, 1), "Empty row");
    EXPECT_EQ(SpokenContent::tableLinePlace(0, 73), "Table row 1 of 73");
    EXPECT_EQ(SpokenContent::tableLinePlace(72, 73), "Table row 73 of 73");
}

}  // namespace SpokenContentTests
}  // namespace quiverleaf
