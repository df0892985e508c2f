/*
 * Checks which items the reader lists for a page, in what order, and which of them stand at the
 * top level rather than inside a table. Pages are either parsed from HTML, giving a snapshot and a
 * document with positions, or built by hand when positions must be absent or paths must be chosen.
 * Items come first from ReaderPresentation::items, filtered by main content and query;
 * topLevelItems and tableItems then divide that list. The top-level choice exists in two ways, by
 * child path and by place in the document, and the tests hold both to the same result.
 */
#include <gtest/gtest.h>

#include <set>

#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace ReaderContentItemTests {

using quiverbed::ParsedNode;
using quiverbed::ParsedNodePositions;
using testing::AnalysedPage;
using Kind = ContentBlock::Kind;

std::vector<std::string> ids(const std::vector<ReaderContentItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.id());
    return result;
}

// Finds an image by its exact alt text, as the tests cannot know its generated id. If none
// matches, the failure is recorded and the empty id returned lets the test go on.
std::string imageID(const AnalysedPage& page, const std::string& alt) {
    for (const auto& image : page.snapshot.images) {
        auto text = std::get_if<ImageOccurrence::AlternativeText::Text>(&image.alt.value);
        if (text && text->text == alt) return image.id;
    }
    ADD_FAILURE() << "no image " << alt;
    return {};
}

// The image ends the block's first part, and the text behind it becomes a second item whose id has
// "-part1" added. In the second paragraph nothing follows the image, so no empty part appears
// after it.
TEST(ReaderContentItems, ImageSplitsTheBlockItInterrupts) {
    const AnalysedPage page(R"(<p id=p>First <img src=a.png alt=A> second</p><p id=q>Text <img src=b.png alt=B></p>)");
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, false, "");
    const auto p = page.block("p").id;
    const auto q = page.block("q").id;
    EXPECT_EQ(ids(items), (std::vector<std::string>{p, imageID(page, "A"), p + "-part1", q, imageID(page, "B")}));
    ASSERT_TRUE(items[0].asBlock());
    EXPECT_EQ(items[0].segment(), 0);
    EXPECT_EQ(items[0].asBlock()->block().runs.size(), 1u);
    EXPECT_EQ(items[2].segment(), 1);
    EXPECT_EQ(items[2].asBlock()->block().runs.front().text, " second");
    // The parts share the evidence of the whole block, so either leads back to the same element.
    EXPECT_EQ(items[2].evidence(), page.block("p").evidence);
}

// Blocks built by hand, without a document: every position is unknown, so the snapshot order stands.
ContentBlock block(std::string id, Kind kind, std::vector<std::string> texts) {
    ContentBlock result;
    result.id = std::move(id);
    result.kind = std::move(kind);
    for (auto& text : texts) result.runs.push_back({std::move(text), {}, EvidenceReference::document(), {}});
    result.evidence = EvidenceReference::document();
    return result;
}

// Takes the alternative text as a variant, so that a missing and an empty one can be told apart;
// the evidence names the document as a whole and so gives no position.
ImageOccurrence image(std::string id, ImageOccurrence::AlternativeText alt, std::optional<std::string> caption = {}) {
    ImageOccurrence result;
    result.id = std::move(id);
    result.alt = std::move(alt);
    result.caption = std::move(caption);
    result.evidence = EvidenceReference::document();
    return result;
}

struct FilterCase {
    const char* name;
    std::string query;
    std::vector<std::string> expected;
};

class ItemFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ItemFilters, WithoutDocument) {
    // With no document to order by, the blocks come before the images, each group in snapshot
    // order.
    PageSnapshot snapshot;
    snapshot.images = {image("missing", {ImageOccurrence::AlternativeText::Missing{}}),
                       image("captioned", {ImageOccurrence::AlternativeText::Text{"Beach"}}, "Sunset over the bay"),
                       image("decorative", {ImageOccurrence::AlternativeText::Empty{}})};
    // Without a query, paragraphs and other blocks of mere white space are left out, a
    // non-breaking space counting as such. Preformatted text, list items and tables are listed
    // even when blank or empty.
    snapshot.blocks = {
        block("spaces", Kind{Kind::Paragraph{}}, {"  ", "\n\t"}),
        block("pre", Kind{Kind::Preformatted{}}, {"  ", "\n"}),
        block("emptyItem", Kind{Kind::ListItem{}}, {}),
        block("emptyParagraph", Kind{Kind::Paragraph{}}, {}),
        block("blankOther", Kind{Kind::Other{"div"}}, {" \u00a0 "}),
        block("whiteItem", Kind{Kind::ListItem{}}, {" "}),
        block("hello", Kind{Kind::Paragraph{}}, {"Hello ", "World"}),
        block("emptyTable", Kind{Kind::Table{}}, {}),
    };
    EXPECT_EQ(ids(ReaderPresentation::items(snapshot, nullptr, false, GetParam().query)), GetParam().expected);
}

// A query is matched against the text of all runs joined: "o w" is found in "Hello " followed by
// "World". The query is used with its spaces, so "world " finds nothing there. The words "missing"
// and "decorative" belong to the descriptions shown for an absent and an empty alt.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemFilters,
    ::testing::Values(
        FilterCase{"noQuery",
                   "",
                   {"pre", "emptyItem", "whiteItem", "hello", "emptyTable", "missing", "captioned", "decorative"}},
        FilterCase{"queryIgnoresCase", "WORLD", {"hello"}},
        FilterCase{"queryAcrossRuns", "o w", {"hello"}},
        FilterCase{"missingAlt", "missing", {"missing"}},
        FilterCase{"emptyAlt", "decorative", {"decorative"}},
        FilterCase{"caption", "sunset", {"captioned"}},
        FilterCase{"queryNotTrimmed", "world ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderContentItems, MainContentOnly) {
    const AnalysedPage page(R"(<header><p id=top>Top <img src=t.png alt=Top></p></header>
<main id=main><p id=m>Main <img src=a.png alt=In></p></main>
<aside><p id=side>Side</p><img src=b.png alt=Out></aside>)");
    // If the page had no main content selected, the list below would be empty for a different
    // reason, so the test stops here.
    ASSERT_TRUE(page.snapshot.mainContent);
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, true, "");
    EXPECT_EQ(ids(items), (std::vector<std::string>{page.block("main").id, page.block("m").id, imageID(page, "In")}));

    // Without a document no image can be placed in the main content.
    const auto withoutDocument = ReaderPresentation::items(page.snapshot, nullptr, true, "");
    EXPECT_EQ(ids(withoutDocument), (std::vector<std::string>{page.block("main").id, page.block("m").id}));

    // Works on a copy so that only the selection is gone. Asking for main content then gives an
    // empty list, not the whole page.
    PageSnapshot noSelection = page.snapshot;
    noSelection.mainContent.reset();
    EXPECT_TRUE(ReaderPresentation::items(noSelection, &page.document, true, "").empty());
}

TEST(ReaderContentItems, ImagesWithoutPositionComeLast) {
    // The page is not const here, because its image evidence is replaced after the analysis.
    AnalysedPage page(R"(<p id=p>Text</p><img src=a.png alt=A><img src=b.png alt=B><p id=q>More</p>)");
    // Both images stand between the paragraphs in the HTML; without a position they move behind
    // all placed blocks and keep their order among themselves.
    page.snapshot.images[0].evidence = EvidenceReference::document();
    page.snapshot.images[1].evidence = EvidenceReference::document();
    EXPECT_EQ(ids(ReaderPresentation::items(page.snapshot, &page.document, false, "")),
              (std::vector<std::string>{page.block("p").id, page.block("q").id, imageID(page, "A"),
                                        imageID(page, "B")}));
}

// A table inside a list item, with a caption outside its rows and an image inside a cell, so one
// page has something of each kind that the top level and the table divide between them. The line
// breaks are part of the HTML.
const char* kTablePage = R"(<ul id=list><li id=item>Item
<table id=table><caption>Prices</caption>
<tr id=row><td id=cell>Cell <img src=c.png alt=C> text</td></tr></table></li></ul>)";

// Finds a block through the text of its first run, for blocks that have no element id to ask for.
// Later runs are not searched, and the first matching block wins.
std::string blockWithText(const AnalysedPage& page, const std::string& text) {
    for (const auto& block : page.snapshot.blocks) {
        if (!block.runs.empty() && block.runs.front().text.find(text) != std::string::npos) return block.id;
    }
    ADD_FAILURE() << "no block with text " << text;
    return {};
}

TEST(ReaderContentItems, TopLevelItemsLeaveTableContentsToTheTable) {
    const AnalysedPage page(kTablePage);
    // The list still holds everything, table contents included; the calls below each pick their
    // share from it.
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, false, "");
    const auto& table = page.block("table");
    const auto itemText = blockWithText(page, "Item");
    // The item's text opens its line, so the item has no row of its own.
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, std::nullopt)),
              (std::vector<std::string>{page.block("list").id, itemText, table.id}));

    // Not the rows, the cells or the image in a cell: only what lies in the table outside its rows.
    EXPECT_EQ(ids(ReaderPresentation::tableItems(table, items, page.snapshot)),
              std::vector<std::string>{blockWithText(page, "Prices")});

    // Within a root only what lies inside it; the whole document as root is no DOM reference.
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, page.block("item").evidence)),
              (std::vector<std::string>{itemText, table.id}));
    EXPECT_TRUE(ReaderPresentation::topLevelItems(items, EvidenceReference::document()).empty());
}

// Text lying directly in a table is kept visible by showing the table's own block as a caption
// among the table's items.
TEST(ReaderContentItems, TableTextReadsAsCaption) {
    const AnalysedPage page("<table id=table><tr id=row><td>Cell</td></tr></table>");
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, false, "");
    const auto& table = page.block("table");
    EXPECT_TRUE(ReaderPresentation::tableItems(table, items, page.snapshot).empty());

    // An HTML parser moves stray text out of a table to the place before it, so the text is put
    // into a copy of the block by hand.
    ContentBlock withText = table;
    withText.runs = {{"Stray text", {}, table.evidence, {}}};
    const auto shown = ReaderPresentation::tableItems(table, {ReaderContentItem::block(withText, 0)}, page.snapshot);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id(), table.id);
    // Only the kind changes; the id and the runs remain those of the table block.
    EXPECT_EQ(shown[0].asBlock()->block().kind, (Kind{Kind::Other{"caption"}}));
    EXPECT_EQ(shown[0].asBlock()->block().runs, withText.runs);
}

// Items made by hand with a child path for evidence; the node id is the path written out, so that the nodes the
// paths make can place the items as well.
std::string pathNodeID(const std::vector<std::int64_t>& path) {
    std::string id = "n";
    for (auto index : path) id += "." + std::to_string(index);
    return id;
}

// Items with the same path and id but different segments stand for the parts of one split block.
ReaderContentItem pathItem(std::string id, Kind kind, const std::vector<std::int64_t>& path,
                           std::int64_t segment = 0) {
    ContentBlock result;
    result.id = std::move(id);
    result.kind = std::move(kind);
    result.evidence = EvidenceReference::dom(pathNodeID(path), path);
    return ReaderContentItem::block(std::move(result), segment);
}

// The top-level items by the places of the items' nodes among the nodes their paths make (with every ancestor),
// which sorted as paths are in document order.
std::vector<ReaderContentItem> topLevelItemsByPlace(const std::vector<ReaderContentItem>& items) {
    // The empty path is there from the start, so the root node exists even if no item has a DOM
    // path.
    std::set<std::vector<std::int64_t>> paths = {{}};
    for (const auto& item : items) {
        auto dom = std::get_if<EvidenceReference::DOM>(&item.evidence().value);
        // Evidence outside the DOM has no path and adds no node; the item itself still goes into
        // the placed list further down.
        if (!dom) continue;
        auto path = dom->childPath.indexes();
        // Shortens the path one step at a time, so {0, 1, 5} also adds {0, 1} and {0}. Without the
        // ancestors, nodes would name parents that are not in the list.
        for (; !path.empty(); path.pop_back()) paths.insert(path);
    }
    std::vector<ParsedNode> nodes;
    // Holds the copied id texts until the function returns, after the last use of the nodes and
    // positions.
    quiverbed::ParsedNodeStorage texts;
    // The set sorts a path directly before those it is a prefix of, as in {0}, {0, 1}, {0, 1, 5},
    // {0, 2}, so each parent is added ahead of its children.
    for (const auto& path : paths) {
        ParsedNode node;
        node.id = texts.copy(pathNodeID(path));
        // The root is the only node left without a parent.
        if (!path.empty()) {
            node.parentID = texts.copy(pathNodeID(std::vector<std::int64_t>(path.begin(), path.end() - 1)));
        }
        nodes.push_back(std::move(node));
    }
    const ParsedNodePositions positions(nodes);
    std::vector<ReaderPlacedItem> placed;
    for (const auto& item : items) {
        // An image item has no block, so that must be checked before the kind is read.
        const bool table = item.asBlock() && item.asBlock()->block().kind == Kind{Kind::Table{}};
        placed.push_back({item, ReaderItemPlace::of(item.evidence(), table, positions)});
    }
    return ReaderPresentation::topLevelItems(placed);
}

// Both rules for top-level items, by child path and by place in the document, give the expected ids.
void expectTopLevelIDs(const std::vector<ReaderContentItem>& items, const std::vector<std::string>& expected) {
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, std::nullopt)), expected) << "by child path";
    EXPECT_EQ(ids(topLevelItemsByPlace(items)), expected) << "by place";
}

// Both parts of the table have the path {0, 1}. Equal paths are not proper prefixes of each other,
// so leaving out the second part takes more than the rule for table contents.
TEST(ReaderContentItems, SplitTableListedOnce) {
    const std::vector<ReaderContentItem> items = {
        pathItem("table", Kind{Kind::Table{}}, {0, 1}, 0), pathItem("cell", Kind{Kind::TableCell{false}}, {0, 1, 0, 0}),
        pathItem("table", Kind{Kind::Table{}}, {0, 1}, 1), pathItem("after", Kind{Kind::Paragraph{}}, {0, 2})};
    expectTopLevelIDs(items, {"table", "after"});
}

// Tables nested in tables, side by side and at different depths, with items around, inside and between them and
// in any order: an item is left out exactly when a listed table's path is a proper prefix of its own.
TEST(ReaderContentItems, TopLevelItemsAmongManyTables) {
    const Kind table{Kind::Table{}};
    const Kind paragraph{Kind::Paragraph{}};
    // "in-nested" comes before both tables around it and must still be left out, so the tables
    // have to be known before any item is judged. "above-side" at {0, 3} is an ancestor of the
    // table at {0, 3, 1} and stays listed, as does "beside-side" at {0, 3, 2}.
    const std::vector<ReaderContentItem> items = {
        pathItem("in-nested", paragraph, {0, 1, 0, 2, 7}),
        pathItem("outer", table, {0, 1}),
        pathItem("nested", table, {0, 1, 0, 2}),
        pathItem("in-outer", paragraph, {0, 1, 5}),
        pathItem("between", paragraph, {0, 2}),
        pathItem("below-between", paragraph, {0, 2, 9}),
        pathItem("side", table, {0, 3, 1}),
        pathItem("beside-side", paragraph, {0, 3, 2}),
        pathItem("in-side", paragraph, {0, 3, 1, 0}),
        pathItem("above-side", paragraph, {0, 3}),
        pathItem("ancestor", paragraph, {0}),
        ReaderContentItem::block(ContentBlock{}, 0),  // evidence outside the DOM: always listed
        pathItem("deep", table, {4, 4, 4, 4}),
        pathItem("shallow-after", paragraph, {5}),
        pathItem("in-deep", paragraph, {4, 4, 4, 4, 0}),
        pathItem("nested-only", table, {6, 0, 1}),  // a table listed without the table around it
        pathItem("in-nested-only", paragraph, {6, 0, 1, 3}),
        pathItem("beside-nested-only", paragraph, {6, 0, 2}),
    };
    // The expected ids follow the order of the input, not that of the paths. The empty id belongs
    // to the default block, whose evidence is outside the DOM.
    expectTopLevelIDs(items, {"outer", "between", "below-between", "side", "beside-side", "above-side", "ancestor",
                              "", "deep", "shallow-after", "nested-only", "beside-nested-only"});
}

// Real pages through the render cache, which picks top-level items by place: the same as by child path, with what
// lies in tables left out and what follows a table's subtree listed.
struct TopLevelPage {
    std::string name;
    std::string html;
    std::vector<std::string> listed;    // element ids whose blocks are top-level items
    std::vector<std::string> leftOut;   // element ids whose blocks are not

    // GoogleTest finds this function through the parameter's type and prints the page's name;
    // without it a failing test would show the raw bytes of the struct.
    friend void PrintTo(const TopLevelPage& page, std::ostream* out) { *out << page.name; }
};

class TopLevelItemsOfPages : public ::testing::TestWithParam<TopLevelPage> {};

// The cache's last argument chooses between all items and the top-level ones. The full list is put
// through the child path rule and must give the same ids in the same order as the cache.
TEST_P(TopLevelItemsOfPages, ByPlaceAsByChildPath) {
    const AnalysedPage page(GetParam().html);
    ReaderRenderCache cache(page.sharedSnapshot(), page.document);
    const auto all = cache.items(false, "", false);
    const auto topLevel = ids(*cache.items(false, "", true));
    EXPECT_EQ(topLevel, ids(ReaderPresentation::topLevelItems(*all, std::nullopt)));
    // Two rules that agree could still both be wrong, so these loops also hold the result against
    // elements named for each page.
    for (const auto& elementID : GetParam().listed) {
        EXPECT_NE(std::find(topLevel.begin(), topLevel.end(), page.block(elementID).id), topLevel.end()) << elementID;
    }
    for (const auto& elementID : GetParam().leftOut) {
        EXPECT_EQ(std::find(topLevel.begin(), topLevel.end(), page.block(elementID).id), topLevel.end()) << elementID;
    }
}

// The inner table of the first page is left out along with its cells, because the outer one
// already stands for it. The template page puts a table into content that is kept apart from the
// normal tree, and the real table and paragraph after it must still be placed correctly. The last
// page reuses kTablePage and adds a paragraph split by an image after the table, whose first part
// keeps the plain block id looked up here.
INSTANTIATE_TEST_SUITE_P(
    ReaderContentItems, TopLevelItemsOfPages,
    ::testing::Values(
        TopLevelPage{"NestedTables",
                     "<table id=outer><tr id=row><td id=cell>Outer cell<table id=inner><tr><td id=deep>Inner cell"
                     "</td></tr></table></td></tr></table><p id=after>After</p>",
                     {"outer", "after"},
                     {"row", "cell", "inner", "deep"}},
        TopLevelPage{"TablesSideBySideAndInAList",
                     "<ul id=list><li id=item>Item<table id=first><tr><td id=a>A</td></tr></table></li></ul>"
                     "<table id=second><tr><td id=b>B</td></tr></table><p id=after>After</p>",
                     {"list", "first", "second", "after"},
                     {"a", "b"}},
        TopLevelPage{"TableInTemplateContent",
                     "<template><table><tr><td>Hidden</td></tr></table><p>Hidden too</p></template>"
                     "<table id=table><tr><td id=cell>Cell</td></tr></table><p id=after>After</p>",
                     {"table", "after"},
                     {"cell"}},
        TopLevelPage{"ImagesInACellAndAfterATable",
                     std::string(kTablePage) + "<p id=split>Before <img src=x.png alt=X> after</p>",
                     {"list", "table", "split"},
                     {"row", "cell"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace ReaderContentItemTests
}  // namespace quiverleaf
