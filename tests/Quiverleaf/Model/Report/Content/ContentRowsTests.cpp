/*
 * Checks how the blocks, images and tables of an analysed page become content rows with their
 * labels, fonts, markers, indentation, spacing, directions and cells. Most tests parse a small
 * HTML page, lay a ReaderRenderCache over its snapshot and document, and tie them together in a
 * ContentRowContext from which ContentRows builds its rows. The context is given pointers to the
 * document and the cache, so both are declared before it and outlive it. A null cache makes the
 * rows come straight from the page. Tables build their lines on demand, so reading a line changes
 * the counters that some tests check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace ContentRowsTests {

using testing::AnalysedPage;

// The id attributes are what the tests look blocks up by. The nesting matters for the expected
// numbers: the item "nestedli" lies in an ordered list inside an unordered one, and "deepli" in
// two lists inside a quotation. The list starting at 4 proves that a marker follows the start
// attribute and does not simply count from one.
constexpr const char* kRichPage = R"(<main>
<h1 id=h1>Title with <code>code</code></h1>
<h2 id=h2>Second</h2><h3 id=h3>Third</h3><h4 id=h4>Fourth</h4><h5 id=h5>Fifth</h5><h6 id=h6>Sixth</h6>
<p id=p>A paragraph with <a href="/next">a link</a>.</p>
<ul id=ul><li id=li>First<ol id=ol start=4><li id=nestedli>Nested</li></ol></li><li id=plainli>Plain</li></ul>
<blockquote id=quote><ul><li><ul><li id=deepli>Deep</li></ul></li></ul></blockquote>
<pre id=pre>let x = 1;</pre>
<p id=hiddenp hidden aria-hidden=true>Hidden text</p>
<p id=inlinehints>Seen <span aria-hidden=true>unseen</span></p>
<nav id=nav><p id=navp>Menu</p></nav>
<section id=section>Loose section text</section>
</main>)";

// One expected row per kind of block. The font begins with its size, and its second value is true
// for the headings alone. The space above and below is not part of the block row itself, so it is
// compared with what the spacing functions return for the block.
struct BlockRowCase {
    const char* name;
    const char* element;
    std::string label;
    BlockFont font;
    int labelTop;
    std::optional<std::string> marker;
    int indentation;
    int padding;
    int above;
    int below;
    std::vector<std::string> notes;
};

class BlockRows : public ::testing::TestWithParam<BlockRowCase> {};

TEST_P(BlockRows, KindDecidesLabelFontMarkerIndentationSpacingAndNotes) {
    const auto& expected = GetParam();
    const AnalysedPage page(kRichPage);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    const auto& block = page.block(expected.element);

    // The second argument is the segment of the block, and 0 is its first. List markers are
    // expected only there, as a later test shows.
    const auto row = ContentRows::blockRow(block, 0, context);
    ASSERT_TRUE(row.markupLabel);
    EXPECT_EQ(row.markupLabel->text, expected.label);
    EXPECT_EQ(row.markupLabel->topMargin, expected.labelTop);
    EXPECT_EQ(row.markupLabel->selection, (ReaderSelection{ReaderSelection::Block{block.id}}));
    // The spoken label is built from the visible one, so "H1" is announced as "Inspect H1 markup".
    EXPECT_EQ(row.markupLabel->accessibilityLabel, "Inspect " + expected.label + " markup");
    EXPECT_EQ(row.font, expected.font);
    EXPECT_EQ(row.listMarker, expected.marker);
    EXPECT_EQ(row.indentation, expected.indentation);
    EXPECT_EQ(row.padding, expected.padding);
    // The flag tells whether markup labels are on. It matters for blocks without text of their
    // own, whose spacing disappears when the labels are off.
    EXPECT_EQ(ContentRows::spacingAbove(block, true), expected.above);
    EXPECT_EQ(ContentRows::spacingBelow(block, true), expected.below);
    EXPECT_EQ(row.visibilityNotes, expected.notes);
    EXPECT_EQ(row.inspectTitle, "Inspect Markup");
}

// Defined ahead of the table that uses it, since objects of one translation unit are initialised
// in the order of their definitions.
const std::string kInlineNote = "Contains inline visibility hints; computed visibility is unknown.";

// Indentation is 16 for each list or quotation around a block, and list items add nothing
// themselves. So "plainli" in one list gets 16, "nestedli" in two gets 32 and "deepli" in two
// lists and a quotation gets 48, while the outer list itself stays at 0. A landmark without text
// is spaced 4 and 4, one with text 0 and 12. The first word of each row becomes part of the test's
// name, so it must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockRows,
    ::testing::Values(
        BlockRowCase{"heading1", "h1", "H1", {36, true, false}, 13, {}, 0, 0, 24, 12, {}},
        BlockRowCase{"heading2", "h2", "H2", {28, true, false}, 8, {}, 0, 0, 24, 12, {}},
        BlockRowCase{"heading3", "h3", "H3", {23, true, false}, 5, {}, 0, 0, 24, 12, {}},
        BlockRowCase{"heading4", "h4", "H4", {20, true, false}, 5, {}, 0, 0, 24, 12, {}},
        BlockRowCase{"heading5", "h5", "H5", {18, true, false}, 5, {}, 0, 0, 24, 12, {}},
        BlockRowCase{"heading6", "h6", "H6", {17, true, false}, 5, {}, 0, 0, 24, 12, {}},
        BlockRowCase{"paragraph", "p", "P", {17, false, false}, 5, {}, 0, 0, 0, 16, {}},
        BlockRowCase{"listItem", "plainli", "LI", {17, false, false}, 5, "•", 16, 0, 0, 8, {}},
        BlockRowCase{"orderedListItemInAList", "nestedli", "LI", {17, false, false}, 5, "4.", 32, 0, 0, 8, {}},
        BlockRowCase{"listInListInQuotation", "deepli", "LI", {17, false, false}, 5, "•", 48, 0, 0, 8, {}},
        BlockRowCase{"unorderedList", "ul", "UL", {17, false, false}, 5, {}, 0, 0, 4, 4, {}},
        BlockRowCase{"orderedList", "ol", "OL", {17, false, false}, 5, {}, 16, 0, 4, 4, {}},
        BlockRowCase{"quotation", "quote", "BLOCKQUOTE", {17, false, false}, 5, {}, 0, 0, 4, 4, {}},
        BlockRowCase{"preformatted", "pre", "PRE", {16, false, true}, 5, {}, 0, 14, 12, 16, {}},
        BlockRowCase{"hiddenParagraph", "hiddenp", "P", {17, false, false}, 5, {}, 0, 0, 0, 16,
                     // Its runs carry the hints too.
                     {"Markup hints: hiddenAttribute, ariaHidden; computed visibility is unknown.", kInlineNote}},
        BlockRowCase{"inlineHints", "inlinehints", "P", {17, false, false}, 5, {}, 0, 0, 0, 16, {kInlineNote}},
        BlockRowCase{"landmark", "nav", "NAV", {17, false, false}, 5, {}, 0, 0, 4, 4, {}},
        BlockRowCase{"landmarkWithText", "section", "SECTION", {17, false, false}, 5, {}, 0, 0, 0, 12, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentRows, MarkupLabelsOffDropTheButtonsAndTheSpacingOfBlocksWithoutText) {
    const AnalysedPage page(kRichPage);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, false);
    // With the labels off the row has no button at all, not one with an empty text.
    EXPECT_FALSE(ContentRows::blockRow(page.block("p"), 0, context).markupLabel);
    // The list has no text of its own, so its spacing of 4 above and 4 below falls to 0 once there
    // is no label to make room for.
    EXPECT_EQ(ContentRows::spacingAbove(page.block("ul"), false), 0);
    EXPECT_EQ(ContentRows::spacingBelow(page.block("ul"), false), 0);
    // Blocks with text keep their spacing.
    EXPECT_EQ(ContentRows::spacingAbove(page.block("h1"), false), 24);
}

TEST(ContentRows, ImageRowsCarryTheirLabelOnlyWhileMarkupLabelsAreOn) {
    const AnalysedPage page(R"(<main><p>Text</p><img id=picture src="/a.png" alt="A"></main>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    for (bool markup : {true, false}) {
        const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, markup);
        const auto& items = *cache.items(false, "", true);
        // Emptiness is tested first, because taking the last element of an empty list is
        // undefined. The image follows the paragraph in the document, so it is the last item.
        ASSERT_TRUE(!items.empty() && items.back().asImage());
        const auto view = ContentRows::item(items.back(), context, false);
        const auto* row = std::get_if<ContentImageRow>(&view.body);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->image->id, page.snapshot.images.front().id);
        // The item list is the same in both rounds; only the context's markup flag decides whether
        // the label is present.
        EXPECT_EQ(row->markupLabel.has_value(), markup);
        if (markup) {
            EXPECT_EQ(row->markupLabel->text, "IMAGE");
            EXPECT_EQ(row->markupLabel->topMargin, 13);
            EXPECT_EQ(row->markupLabel->selection, (ReaderSelection{ReaderSelection::Image{row->image->id}}));
        }
        EXPECT_EQ(view.spacingAbove, 16);
        EXPECT_EQ(view.spacingBelow, 16);
        // The last argument drops the space below an item. The same image has 16 below it without
        // the flag and 0 with it.
        EXPECT_EQ(ContentRows::item(items.back(), context, true).spacingBelow, 0);
    }
}

TEST(ContentRows, CodeInsideAHeadingKeepsTheTextSizeWhileTheHeadingIsLarger) {
    const AnalysedPage page(kRichPage);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    const auto row = ContentRows::blockRow(page.block("h1"), 0, context);
    ASSERT_TRUE(row.text);
    // Guards the loop: if no span read exactly "code", the checks inside would be skipped and the
    // test would pass without having looked at anything.
    bool sawCode = false;
    for (const auto& span : row.text->spans) {
        if (row.text->spanText(span) != "code") continue;
        sawCode = true;
        EXPECT_TRUE(span.style.monospace);
        // The context's text size is 17, and the code span keeps it although the heading's own
        // font, checked below, is 36.
        EXPECT_EQ(span.style.size, 17);
    }
    EXPECT_TRUE(sawCode);
    EXPECT_EQ(row.font.size, 36);
}

TEST(ContentRows, WithoutARenderCacheRowsAreBuiltFromThePageByTheSameRules) {
    const AnalysedPage page(kRichPage);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext cached(page.snapshot, &page.document, &cache, false, "", 17, true);
    // The null pointer is the only difference between the two contexts, so a mismatch between
    // their rows comes from the path without the cache.
    const ContentRowContext direct(page.snapshot, &page.document, nullptr, false, "", 17, true);
    // The elements cover a heading with code, a paragraph with a link, an item of an ordered list,
    // preformatted text and a paragraph inside a landmark, so the paths are compared on fonts,
    // links, markers and indentation.
    for (const char* element : {"h1", "p", "nestedli", "pre", "navp"}) {
        SCOPED_TRACE(element);
        const auto& block = page.block(element);
        const auto fromCache = ContentRows::blockRow(block, 0, cached);
        const auto fromPage = ContentRows::blockRow(block, 0, direct);
        // Both texts are checked before they are dereferenced. They are then compared by content,
        // because the two paths need not share one object.
        ASSERT_TRUE(fromCache.text && fromPage.text);
        EXPECT_EQ(*fromCache.text, *fromPage.text);
        EXPECT_EQ(fromCache.listMarker, fromPage.listMarker);
        EXPECT_EQ(fromCache.indentation, fromPage.indentation);
    }
}

TEST(ContentRows, LaterSegmentsOfASplitListItemShowNoMarker) {
    const AnalysedPage page(kRichPage);
    const ContentRowContext context(page.snapshot, &page.document, nullptr, false, "", 17, true);
    EXPECT_EQ(ContentRows::blockRow(page.block("plainli"), 0, context).listMarker, "•");
    // Only the segment number differs from the line above. A second bullet would make the rest of
    // a split item look like an item of its own.
    EXPECT_FALSE(ContentRows::blockRow(page.block("plainli"), 1, context).listMarker);
}

// A site menu's items hold a link and a nested list, an article list's items a div or a heading; whatever block
// holds an item's first text, the item's label, its bullet and that text stand on one line.
constexpr const char* kListItemsWithoutOwnText = R"(<main><ul>
<li id=game><a href="/game">Game</a><ul><li id=sub>Sub</li></ul></li>
<li id=wrapped><p id=wrappedp>Wrapped</p><p id=second>Second</p></li>
<li id=divided><div id=outer><div id=inner>Divided</div></div></li>
<li id=headed><h3 id=title>Title</h3><p id=below>Below</p></li>
<li id=quoted><blockquote><p id=quotedp>Quoted</p></blockquote></li>
<li id=tabled><table><tr><td id=cell>Cell</td></tr></table></li>
<li id=hiddenli hidden><p id=hiddenp>Hidden</p></li>
<li id=spaced> <span> </span><ul><li id=spacedinner>Inner</li></ul></li>
<li id=own>Own text</li>
</ul><ol start=3><li id=three>Three<ul><li>In</li></ul></li></ol>
<table><tr><td><ul><li id=incell><div id=celldiv>In a cell</div></li></ul></td></tr></table></main>)";

// The loose-text block holding exactly the text.
const ContentBlock& looseText(const AnalysedPage& page, const std::string& text) {
    // The runs are joined before comparing, because inline markup can split one text over several
    // runs. The kind is tested as well, so a paragraph or list item with the same words is not
    // taken for loose text. The first match in document order wins.
    for (const auto& block : page.snapshot.blocks) {
        std::string joined;
        for (const auto& run : block.runs) joined += run.text;
        if (joined == text && std::holds_alternative<ContentBlock::Kind::Other>(block.kind.value)) return block;
    }
    // Records the failure and lets the test go on. The static block gives the returned reference
    // something that outlives the call.
    ADD_FAILURE() << "no loose text " << text;
    static const ContentBlock none;
    return none;
}

TEST(ContentRows, AListItemWithoutTextOfItsOwnShowsItsLabelAndMarkerOnItsFirstTextLine) {
    const AnalysedPage page(kListItemsWithoutOwnText);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    struct Case {
        // Holds references and pointers into the page's blocks, so the page has to stay unchanged
        // for as long as the cases are in use.
        const ContentBlock& block;
        std::optional<std::string> marker;
        std::string label;               // and the block it inspects: the list item for "LI"
        const ContentBlock* inspected;  // the row's own block when none
        bool hasRow;                    // among the section's items, nested ones included
    };
    // Its first text is the link "Game", which forms a loose block. That block's row takes the
    // bullet and the LI label and inspects this item, and the item gets no row of its own.
    const auto& game = page.block("game");
    // Only the first text line of an item stands in for it: "wrappedp" carries the bullet, while
    // "second" stays an ordinary paragraph labelled P. The depth of plain wrappers does not
    // matter, as "inner" lies two divs down and still carries the marker of "divided". For an
    // ordered list the number moves along too, so the loose text "Three" shows "3." from the
    // list's start of 3.
    const Case cases[] = {
        {game, std::nullopt, "LI", nullptr, false},
        {looseText(page, "Game"), "•", "LI", &game, true},
        {page.block("sub"), "•", "LI", nullptr, true},
        {page.block("wrapped"), std::nullopt, "LI", nullptr, false},
        {page.block("wrappedp"), "•", "LI", &page.block("wrapped"), true},
        {page.block("second"), std::nullopt, "P", nullptr, true},
        {page.block("divided"), std::nullopt, "LI", nullptr, false},
        {page.block("inner"), "•", "LI", &page.block("divided"), true},
        {page.block("headed"), std::nullopt, "LI", nullptr, false},
        {page.block("title"), "•", "LI", &page.block("headed"), true},
        {page.block("below"), std::nullopt, "P", nullptr, true},
        // Text behind a quotation or in a table, or an item with hints to show, leaves the item its own row.
        {page.block("quoted"), "•", "LI", nullptr, true},
        {page.block("quotedp"), std::nullopt, "P", nullptr, true},
        {page.block("tabled"), "•", "LI", nullptr, true},
        {page.block("cell"), std::nullopt, "TD", nullptr, true},
        {page.block("hiddenli"), "•", "LI", nullptr, true},
        {page.block("hiddenp"), std::nullopt, "P", nullptr, true},
        // White space alone opens no line.
        {page.block("spaced"), "•", "LI", nullptr, true},
        {page.block("spacedinner"), "•", "LI", nullptr, true},
        {page.block("own"), "•", "LI", nullptr, true},
        {page.block("three"), std::nullopt, "LI", nullptr, false},
        {looseText(page, "Three"), "3.", "LI", &page.block("three"), true},
        // Inside a table's cell as anywhere else.
        {page.block("incell"), std::nullopt, "LI", nullptr, false},
        {page.block("celldiv"), "•", "LI", &page.block("incell"), true},
    };
    // Runs all cases with and without the cache, since both paths have to agree on which block
    // carries a marker. The cast is needed because a braced list in a range loop must have
    // elements of one type, and a bare nullptr has its own.
    for (ReaderRenderCache* renderCache : {&cache, static_cast<ReaderRenderCache*>(nullptr)}) {
        const ContentRowContext context(page.snapshot, &page.document, renderCache, false, "", 17, true);
        const auto& items = context.allItems();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.block.id + (renderCache ? " cached" : " direct"));
            const auto row = ContentRows::blockRow(c.block, 0, context);
            EXPECT_EQ(row.listMarker, c.marker);
            // Holds for rows that carry another block's marker as well: the second segment shows
            // none.
            EXPECT_FALSE(ContentRows::blockRow(c.block, 1, context).listMarker);
            ASSERT_TRUE(row.markupLabel);
            EXPECT_EQ(row.markupLabel->text, c.label);
            const auto& inspected = c.inspected ? *c.inspected : c.block;
            EXPECT_EQ(row.markupLabel->selection, (ReaderSelection{ReaderSelection::Block{inspected.id}}));
            // The row's own menu still inspects its own element.
            EXPECT_EQ(row.inspectSelection, (ReaderSelection{ReaderSelection::Block{c.block.id}}));
            // A row can be asked for even when its block is not listed, as with "game", whose row
            // has a label but no marker. Being absent from the items is what keeps it from
            // appearing, so this is checked separately.
            const bool listed = std::any_of(items.begin(), items.end(),
                                            [&](const ReaderContentItem& item) { return item.id() == c.block.id; });
            EXPECT_EQ(listed, c.hasRow);
        }
        // The text lines up with the item whose marker it carries.
        EXPECT_EQ(ContentRows::blockRow(looseText(page, "Game"), 0, context).indentation,
                  ContentRows::blockRow(game, 0, context).indentation);
    }
}

// Each level counts 16, so the limit of six levels gives 96 however deep the nesting goes.
TEST(ContentRows, IndentationStopsAtSixLevelsAndAtParentsThatCannotBeFound) {
    AnalysedPage page(kRichPage);
    auto& blocks = page.snapshot.blocks;
    // Taken as a copy, because blocks are inserted into the vector further down and a reference
    // into it could be left dangling.
    const auto quote = page.block("quote");
    // Eight nested quotations above one paragraph, then a chain whose parent is missing, then a loop.
    std::vector<ContentBlock> chain;
    // The first quotation has no parent and each later one names the one before it, so q7 has
    // seven quotations above it.
    for (int level = 0; level < 8; ++level) {
        ContentBlock block = quote;
        block.id = "q" + std::to_string(level);
        block.parentID = level == 0 ? std::nullopt : std::optional<std::string>("q" + std::to_string(level - 1));
        chain.push_back(block);
    }
    // Lies inside all eight quotations. Without the limit its indentation would be 8 times 16, or
    // 128, instead of 96.
    ContentBlock deep = page.block("p");
    deep.id = "deep";
    deep.parentID = "q7";
    // A parent id that matches no block ends the walk at once, so nothing is counted and the
    // result is 0.
    ContentBlock orphan = deep;
    orphan.id = "orphan";
    orphan.parentID = "missing";
    // These two name each other as parent, so following them has no natural end. The limit of six
    // levels stops the walk, which has then counted six quotations and gives 96.
    ContentBlock loopA = quote;
    loopA.id = "loopA";
    loopA.parentID = "loopB";
    ContentBlock loopB = quote;
    loopB.id = "loopB";
    loopB.parentID = "loopA";
    blocks.insert(blocks.end(), chain.begin(), chain.end());
    blocks.insert(blocks.end(), {deep, orphan, loopA, loopB});

    // Made only after the blocks have been added, so that it sees them, and without a cache, so
    // the parents are looked up in the changed snapshot.
    const ContentRowContext context(page.snapshot, &page.document, nullptr, false, "", 17, true);
    EXPECT_EQ(ContentRows::indentation(deep, context), 96);
    EXPECT_EQ(ContentRows::indentation(orphan, context), 0);
    EXPECT_EQ(ContentRows::indentation(loopA, context), 96);
}

// --- Tables ---------------------------------------------------------------------------------------------------------

constexpr const char* kTablePage = R"(<main><table id=outer>
<caption>Prices</caption>
<tr id=head><th id=th1>Name</th><th id=th2 colspan=2>Price</th></tr>
<tr id=body><td id=td1>Tea</td><td id=td2>Cell <table id=inner><tr id=innerrow><td id=innertd>Inner</td></tr></table>
</td></tr>
</table></main>)";

std::vector<std::string> itemIDs(const std::vector<ContentItemView>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

// Every line of the table, built.
std::vector<ContentTableRow> builtLines(const ContentTable& table) {
    // Asking for a line builds it, so calling this changes the table's count of cells built. Tests
    // that check for unbuilt lines must do so beforehand.
    std::vector<ContentTableRow> lines;
    for (std::size_t line = 0; line < table.lineCount(); ++line) lines.push_back(table.lines->row(line));
    return lines;
}

// Returns an empty row when the view holds something else, so the caller can go on after the
// recorded failure. A fatal assertion is no choice here, since GoogleTest allows those only in
// functions that return void.
const ContentBlockRow& blockRowOf(const ContentItemView& view) {
    static const ContentBlockRow none;
    auto* row = std::get_if<ContentBlockRow>(&view.body);
    EXPECT_TRUE(row) << view.id;
    return row ? *row : none;
}

TEST(ContentTables, CaptionHeaderCellsAndANestedTableWithTheirAnchors) {
    const AnalysedPage page(kTablePage);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    const auto& outer = page.block("outer");
    const auto table = ContentRows::table(outer, context);

    // The markup holds three rows, but one belongs to the inner table and is counted in that
    // table's badge alone.
    EXPECT_EQ(table.badge, "TABLE · 2 rows");
    EXPECT_EQ(table.badgeHelp, "Inspect table markup");
    EXPECT_EQ(table.inspectSelection, (ReaderSelection{ReaderSelection::Block{outer.id}}));
    // The caption lies inside the table but outside its rows: a table item with its anchor.
    ASSERT_EQ(table.items.size(), 1u);
    const auto& caption = blockRowOf(table.items[0]);
    ASSERT_TRUE(caption.text);
    EXPECT_EQ(caption.text->text, "Prices");
    EXPECT_TRUE(table.items[0].nestedAnchor);

    ASSERT_EQ(table.lineCount(), 2u);
    EXPECT_EQ(table.lines->row(0).id, page.block("head").id);
    // The second header spans two columns yet is still one cell, so the line has two cells and not
    // three.
    ASSERT_EQ(table.lines->row(0).cells.size(), 2u);
    // A header cell: its own row inside it, semibold; a data cell regular.
    const auto& headerCell = table.lines->row(0).cells[0];
    // The cell and the text row inside it carry the same id, that of the header's block.
    EXPECT_EQ(headerCell.id, page.block("th1").id);
    ASSERT_EQ(itemIDs(headerCell.items), (std::vector<std::string>{page.block("th1").id}));
    EXPECT_EQ(blockRowOf(headerCell.items[0]).markupLabel->text, "TH");
    EXPECT_TRUE(blockRowOf(headerCell.items[0]).font.semibold);
    EXPECT_TRUE(headerCell.items[0].nestedAnchor);
    const auto& dataCell = table.lines->row(1).cells[0];
    ASSERT_EQ(dataCell.items.size(), 1u);
    EXPECT_EQ(blockRowOf(dataCell.items[0]).markupLabel->text, "TD");
    EXPECT_FALSE(blockRowOf(dataCell.items[0]).font.semibold);

    // The second data cell holds its own text and, after it, the inner table with its own badge and grid.
    const auto& nestingCell = table.lines->row(1).cells[1];
    // Checked before the first and last items are read, which must be two different ones: the
    // cell's own text and the inner table.
    ASSERT_GE(nestingCell.items.size(), 2u);
    EXPECT_EQ(nestingCell.items.front().id, page.block("td2").id);
    const auto& innerItem = nestingCell.items.back();
    EXPECT_EQ(innerItem.id, page.block("inner").id);
    const auto* inner = std::get_if<ContentTable>(&innerItem.body);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(innerItem.nestedAnchor);
    // A nested table has no spacing of its own, unlike one at the top level, which has 16 above
    // and, unless trimmed, below.
    EXPECT_EQ(innerItem.spacingAbove, 0);
    EXPECT_EQ(innerItem.spacingBelow, 0);
    EXPECT_EQ(inner->badge, "TABLE · 1 row");
    ASSERT_EQ(inner->lineCount(), 1u);
    ASSERT_EQ(inner->lines->row(0).cells.size(), 1u);
    ASSERT_EQ(itemIDs(inner->lines->row(0).cells[0].items), (std::vector<std::string>{page.block("innertd").id}));
    // The only span belongs to the outer table's second header, so the inner table has nothing to
    // note.
    EXPECT_FALSE(inner->spansNote);

    // A span anywhere inside the outer table: the note, once, on that table.
    EXPECT_EQ(table.spansNote,
              "Cells follow document order. Row and column spans are available in the markup inspector.");
}

TEST(ContentTables, TopLevelTablesAreSpacedLikeImagesAndRowsInsideThemAreNeverTrimmed) {
    const AnalysedPage page(kTablePage);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    const auto& items = *cache.items(false, "", true);
    // The caption and the cells are reached through the table, so the table is the last item of
    // the page's own list.
    ASSERT_TRUE(!items.empty() && items.back().id() == page.block("outer").id);
    // Trimming applies to the outermost item only. The table loses the space below it, while the
    // row inside its cell, checked at the end, keeps its 12.
    const auto trimmed = ContentRows::item(items.back(), context, true);
    EXPECT_EQ(trimmed.spacingAbove, 16);
    EXPECT_EQ(trimmed.spacingBelow, 0);
    EXPECT_FALSE(trimmed.nestedAnchor);
    const auto& table = std::get<ContentTable>(trimmed.body);
    EXPECT_EQ(table.lines->row(1).cells[0].items[0].spacingBelow, 12);  // a data cell's row, as by its kind
}

TEST(ContentTables, ATableWithoutRowsOrEvidenceStillHasItsBadge) {
    const AnalysedPage page(R"(<main><table id=empty></table><p>After</p></main>)");
    const ContentRowContext context(page.snapshot, &page.document, nullptr, false, "", 17, true);
    // A copy, so that its evidence can be replaced without touching the page, which is const.
    ContentBlock table = page.block("empty");
    EXPECT_EQ(ContentRows::table(table, context).badge, "TABLE · 0 rows");
    // Evidence for the document as a whole names no element whose contents could be searched for a
    // caption or spans, so the table comes out without items and without a note.
    table.evidence = EvidenceReference::document();
    const auto withoutEvidence = ContentRows::table(table, context);
    EXPECT_TRUE(withoutEvidence.items.empty());
    EXPECT_FALSE(withoutEvidence.spansNote);
}

std::string nestedTables(int levels) {
    std::string html = "<main>";
    // No table, row or cell is closed, so each new table opens inside the cell before it. For two
    // levels the page reads "Level 0" in the outer cell and "Level 1" in a table within that cell.
    for (int level = 0; level < levels; ++level) html += "<table><tr><td>Level " + std::to_string(level) + " ";
    return html + "</main>";
}

// The deepest nesting of tables the parser keeps: html, body and main, then a table, its implied body, a row and a
// cell per level, within the parser's 512 elements.
constexpr int kDeepestTables = (512 - 3) / 4;

// Counts the view's own table as the first level and then goes down through the first table found
// in its cells. It builds the lines of each table on the way. A view without a table gives 0.
int nestedTableLevels(const ContentItemView& view) {
    int levels = 0;
    const ContentTable* table = std::get_if<ContentTable>(&view.body);
    while (table) {
        ++levels;
        const ContentTable* next = nullptr;
        for (std::size_t line = 0; line < table->lineCount(); ++line) {
            for (const auto& cell : table->lines->row(line).cells) {
                for (const auto& item : cell.items) {
                    // Keeps the first nested table and ignores later ones, so just one branch is
                    // followed.
                    if (!next) next = std::get_if<ContentTable>(&item.body);
                }
            }
        }
        table = next;
    }
    return levels;
}

TEST(ContentTables, NestedToTheParserDepthLimit) {
    // The limit works out at 509 divided by 4, or 127 tables. Those need 3 plus 508 elements, 511
    // in all, which fits, while one table more would need 515 and makes the analysis throw.
    EXPECT_ANY_THROW(AnalysedPage(nestedTables(kDeepestTables + 1)));
    const AnalysedPage page(nestedTables(kDeepestTables));
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    const auto& items = *cache.items(false, "", true);
    ASSERT_TRUE(!items.empty() && items.back().asBlock());
    // Equality proves that no level is lost on the way from the parser to the rows, not merely
    // that deep nesting is survived.
    EXPECT_EQ(nestedTableLevels(ContentRows::item(items.back(), context, false)), kDeepestTables);
}

// A table's lines as the whole table reads them before any is built, and as they are once built: the shapes
// read in one pass size the columns, tell the lines shown and estimate their heights, so they must be what the
// cells built give, at any depth; and no line is built before it is asked for.
TEST(ContentTables, EachLinesShapeIsWhatItsCellsBuiltGiveAndNoLineIsBuiltUnasked) {
    const struct {
        const char* name;
        const char* table;
    } cases[] = {
        {"spans", "<tr><td colspan=2>Wide</td></tr><tr><td rowspan=2>Tall</td><td>x</td></tr><tr><td>y</td></tr>"},
        {"hidden and empty lines",
         "<tr style='display:none'><td>Folded</td></tr><tr><td>&nbsp;</td><td></td></tr><tr></tr><tr><td>Shown</td></tr>"},
        {"nested tables",
         "<tr><td>Outer <table><tr><td>Inner <table><tr><td>Deepest</td></tr></table></td></tr></table></td></tr>"},
        {"lists, images and links in cells",
         "<tr><td><ul><li>One</li><li><div>Two</div></li></ul></td><td><img src=/a.png alt=A> and "
         "<a href=/x>a link</a></td></tr><tr><th>Head</th><td><p>Para</p><p>Graph</p></td></tr>"},
        {"a caption and header cells",
         "<caption>Prices</caption><tr><th>Tea</th><th>Cost</th></tr><tr><td><pre>Long\nlines</pre></td>"
         "<td><blockquote>Two <em>pounds</em></blockquote></td></tr>"},
    };
    for (const auto& c : cases) {
        // Both settings are tried, because a label takes room in a cell and so could make the
        // shapes read ahead differ from those of the built cells.
        for (const bool markup : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (markup ? ", markup labels" : ""));
            const AnalysedPage page(std::string("<main><table id=t>") + c.table + "</table></main>");
            ReaderRenderCache cache(page.sharedSnapshot(), page.document);
            const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, markup);
            const auto table = ContentRows::table(page.block("t"), context);
            // With no lines the loops below would compare nothing.
            ASSERT_GT(table.lineCount(), 0u);
            EXPECT_EQ(table.lines->cellsBuilt(), 0u);
            std::vector<std::vector<std::string>> anchors;
            // The anchors are collected while no line is built yet, so they come from the shapes
            // alone and can be held against the same call after building.
            for (std::size_t line = 0; line < table.lineCount(); ++line) anchors.push_back(table.lines->anchorIDs(line));
            EXPECT_EQ(table.lines->cellsBuilt(), 0u) << "the anchors were read by building the lines";

            const auto built = builtLines(table);
            std::size_t cells = 0;
            for (std::size_t line = 0; line < built.size(); ++line) {
                cells += built[line].cells.size();
                EXPECT_EQ(table.lines->anchorIDs(line), anchors[line]) << line;
            }
            // Reading the anchors again adds nothing to the count. Cells of an inner table are not
            // included either: the nested case has one outer cell, and the expected count is 1.
            EXPECT_EQ(table.lines->cellsBuilt(), cells);
            // The second set of lines is made from rows already built, so its shapes come from
            // finished cells. They must equal those this table read from the page before it had
            // any cells.
            EXPECT_TRUE(table.lines->sameShapes(ContentTableLines(built), true));
        }
    }
}

// A table's lines are read whole for their shapes, but only the cells of a line built have their texts styled: a
// table of ten thousand lines keeps a few numbers of each cell it has not drawn, not its styled text.
TEST(ContentTables, ReadingTheLinesShapesStylesNoTextOfALineNotBuilt) {
    // Each of the fifty rows has three cells with text, so styling them all would show up as 150
    // builds.
    std::string html = "<main><table id=t>";
    for (int line = 0; line < 50; ++line) {
        const auto n = std::to_string(line);
        html += "<tr><td><a href=/r" + n + ">Row " + n + "</a></td><td>Text " + n + "</td><td>7</td></tr>";
    }
    const AnalysedPage page(html + "</table></main>");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    const auto table = ContentRows::table(page.block("t"), context);
    ASSERT_EQ(table.lineCount(), 50u);
    // Creating the table has already read its shapes, and that must not have styled a single text.
    EXPECT_EQ(cache.renderedBuildCount(), 0u);
    table.lines->row(10);
    // One line of three cells was asked for, so exactly three texts are styled and the other 49
    // lines stay unstyled.
    EXPECT_EQ(cache.renderedBuildCount(), 3u);
}

// What sizing reads of a text: its longest word and line in characters, its lines and bytes, and whether any of it
// shows; no-break spaces, which pages fill empty cells with, are letters of a word but show nothing.
TEST(ContentTables, ATextIsMeasuredByItsWordsLinesAndWhetherItShows) {
    // The numbers are the longest word, the longest line, the lines and the bytes. "Long\nlines of
    // text" gives 5 for "lines", 13 for its second line, 2 lines and 17 bytes, since 4 plus 13
    // leaves out the line break. Letters and bytes part ways in the accented sample, with 12
    // characters in 13 bytes. An empty text still counts as one line, and the carriage return
    // makes a word of length 1 although nothing shows.
    const struct {
        const char* name;
        const char* text;
        TextMeasure measured;
    } cases[] = {
        {"empty", "", {0, 0, 1, 0, false}},
        {"words", "Row 15", {3, 6, 1, 6, true}},
        {"lines", "Long\nlines of text", {5, 13, 2, 17, true}},
        {"letters of two bytes", "caf\xC3\xA9 au lait", {4, 12, 1, 13, true}},
        {"white space", " \t\r\n ", {1, 3, 2, 4, false}},  // a carriage return ends no word
        {"no-break spaces", "\xC2\xA0\xC2\xA0", {2, 2, 1, 4, false}},
        {"a no-break space between words", "10\xC2\xA0km", {5, 5, 1, 6, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContentRows::measureText(c.text), c.measured);
    }
}

// Every item reads in its own direction: what its element declares, or inherits, else its own text's. The rows of
// a right-to-left page and a Hebrew list inside an English one, with the items inside a table.
TEST(ContentRows, EveryItemCarriesItsOwnDirection) {
    // The whole page is declared right to left and one section is declared left to right. Some
    // texts are chosen to contradict the direction they inherit, so a row that went by its letters
    // alone would be caught.
    const AnalysedPage page(R"(<html dir=rtl><body><main>
<h1 id=h1>عنوان</h1><p id=latinFirst>iPhone 15 هو الأكثر مبيعاً</p>
<ul id=ul><li id=li>بند</li></ul><blockquote id=quote><p id=quoted>اقتباس</p></blockquote>
<figure><img id=img src=a.png alt="صورة"><figcaption>تعليق</figcaption></figure>
<table id=table><tr><th id=th>الخط</th><th id=number>2024</th></tr></table>
<section dir=ltr><h2 id=english>In English</h2><ul lang=he id=hebrewList><li id=hebrewItem>שלום</li></ul></section>
</main></body></html>)");
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const ContentRowContext context(page.snapshot, &page.document, &cache, false, "", 17, true);
    // Keyed by item id, with the items in table cells put in beside the top-level ones, so one
    // lookup serves both.
    std::map<std::string, TextDirection> directions;
    for (const auto& item : *cache.items(false, "", true)) {
        const auto view = ContentRows::item(item, context, false);
        directions[view.id] = view.direction;
        if (const auto* table = std::get_if<ContentTable>(&view.body)) {
            for (const auto& row : builtLines(*table)) {
                for (const auto& cell : row.cells) {
                    for (const auto& nested : cell.items) directions[nested.id] = nested.direction;
                }
            }
        }
    }
    const auto rtl = TextDirection::rightToLeft;
    const auto ltr = TextDirection::leftToRight;
    // The telling rows are "latinFirst", which begins with a Latin word but stays right to left,
    // "number", whose digits have no direction of their own, and "hebrewItem", whose Hebrew
    // letters give way to the section's declared left to right.
    const std::pair<const char*, TextDirection> expected[] = {
        {"h1", rtl}, {"latinFirst", rtl}, {"ul", rtl}, {"li", rtl}, {"quote", rtl}, {"quoted", rtl},
        {"table", rtl}, {"th", rtl}, {"number", rtl}, {"english", ltr}, {"hebrewList", ltr}, {"hebrewItem", ltr},
    };
    for (const auto& [element, direction] : expected) {
        const auto found = directions.find(page.block(element).id);
        // Looked up with find, because indexing the map would add a default direction for a
        // missing item and hide that it was never listed.
        ASSERT_NE(found, directions.end()) << element;
        EXPECT_EQ(found->second, direction) << element;
    }
    ASSERT_FALSE(page.snapshot.images.empty());
    // An image is listed under its own id and not that of a block, so it is checked apart from the
    // elements above.
    EXPECT_EQ(directions.at(page.snapshot.images.front().id), rtl);

    // Without a declaration a Hebrew list in an English page reads right to left by its letters.
    const AnalysedPage english(R"(<main><p id=p>Phrases</p><ul id=list><li id=item>שלום</li></ul></main>)");
    ReaderRenderCache englishCache(english.sharedSnapshot(), english.document);
    const ContentRowContext englishContext(english.snapshot, &english.document, &englishCache, false, "", 17, true);
    std::map<std::string, TextDirection> englishDirections;
    for (const auto& item : *englishCache.items(false, "", true)) {
        // Declares no direction anywhere, so the letters decide. The list has no text itself and
        // is still expected right to left, as its item is, while the English paragraph beside it
        // stays left to right.
        englishDirections[item.id()] = ContentRows::item(item, englishContext, false).direction;
    }
    EXPECT_EQ(englishDirections[english.block("p").id], ltr);
    EXPECT_EQ(englishDirections[english.block("list").id], rtl);
    EXPECT_EQ(englishDirections[english.block("item").id], rtl);
}

}  // namespace ContentRowsTests
}  // namespace quiverleaf
