#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace TableRowsShownTests {

using testing::AnalysedPage;

// A results table as pages write it: spacer lines, lines a script folded away or that wait for a click, and lines
// that show only a picture or a table.
constexpr const char* kResultsPage = R"page(<main><table id=results>
<tr><th>Name</th><th>Score</th></tr>
<tr><td>&nbsp;</td><td> </td></tr>
<tr><td>Ada</td><td>12</td></tr>
<tr style="display:none"><td>Folded</td><td>1</td></tr>
<tr style="color: red; DISPLAY : None !important"><td>Folded loudly</td><td>2</td></tr>
<tr style="visibility:hidden"><td>Invisible</td><td>3</td></tr>
<tr hidden><td>Hidden</td><td>4</td></tr>
<tr aria-hidden="true"><td>Decoration</td><td>5</td></tr>
<tr style="display: table-row"><td>Shown with a style</td><td>6</td></tr>
<tr style="background: url(display:none.png)"><td>Background</td><td>7</td></tr>
<tr><td><img src=/medal.png alt=""></td><td></td></tr>
<tr><td><table><tr><td>Inner</td></tr></table></td></tr>
<tr></tr>
<tr><td><p>Last</p></td><td></td></tr>
</table></main>)page";

ContentTable tableOf(const AnalysedPage& page, const char* id) {
    // The table's lines are built as they are read, after this returns.
    auto cache = std::make_shared<ReaderRenderCache>(page.sharedSnapshot(), page.document);
    ContentRowContext context(page.snapshot, &page.document, cache.get(), false, "", 17, true);
    context.keep(cache);
    return ContentRows::table(page.block(id), context);
}

// The lines a sighted reader of the page sees are the stops: not the empty ones, nor those the page hides.
TEST(TableRowsShown, TheLinesShownAreThoseWithContentThePageDoesNotHide) {
    const AnalysedPage page(kResultsPage);
    const auto results = tableOf(page, "results");
    ASSERT_EQ(results.lineCount(), 14u);
    struct Case {
        std::size_t line;
        bool hidden;
        bool content;
    };
    const Case cases[] = {
        {0, false, true},  {1, false, false}, {2, false, true},  {3, true, true},   {4, true, true},
        {5, true, true},   {6, true, true},   {7, true, true},   {8, false, true},  {9, false, true},
        {10, false, true}, {11, false, true}, {12, false, false}, {13, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(results.lines->shape(c.line).hiddenByThePage, c.hidden);
        EXPECT_EQ(TableRowsShown::hasContent(results.lines->shape(c.line)), c.content);
    }
    EXPECT_EQ(TableRowsShown::shown(results), (std::vector<std::size_t>{0, 2, 8, 9, 10, 11, 13}));
}

}  // namespace TableRowsShownTests
}  // namespace quiverleaf
