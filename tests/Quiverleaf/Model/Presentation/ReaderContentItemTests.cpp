#include <gtest/gtest.h>

#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf {
namespace {

using testing::AnalysedPage;
using Kind = ContentBlock::Kind;

std::vector<std::string> ids(const std::vector<ReaderContentItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.id());
    return result;
}

std::string imageID(const AnalysedPage& page, const std::string& alt) {
    for (const auto& image : page.snapshot.images) {
        auto text = std::get_if<ImageOccurrence::AlternativeText::Text>(&image.alt.value);
        if (text && text->text == alt) return image.id;
    }
    ADD_FAILURE() << "no image " << alt;
    return {};
}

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
    PageSnapshot snapshot;
    snapshot.images = {image("missing", {ImageOccurrence::AlternativeText::Missing{}}),
                       image("captioned", {ImageOccurrence::AlternativeText::Text{"Beach"}}, "Sunset over the bay"),
                       image("decorative", {ImageOccurrence::AlternativeText::Empty{}})};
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
    ASSERT_TRUE(page.snapshot.mainContent);
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, true, "");
    EXPECT_EQ(ids(items), (std::vector<std::string>{page.block("main").id, page.block("m").id, imageID(page, "In")}));

    // Without a document no image can be placed in the main content.
    const auto withoutDocument = ReaderPresentation::items(page.snapshot, nullptr, true, "");
    EXPECT_EQ(ids(withoutDocument), (std::vector<std::string>{page.block("main").id, page.block("m").id}));

    PageSnapshot noSelection = page.snapshot;
    noSelection.mainContent.reset();
    EXPECT_TRUE(ReaderPresentation::items(noSelection, &page.document, true, "").empty());
}

TEST(ReaderContentItems, ImagesWithoutPositionComeLast) {
    AnalysedPage page(R"(<p id=p>Text</p><img src=a.png alt=A><img src=b.png alt=B><p id=q>More</p>)");
    page.snapshot.images[0].evidence = EvidenceReference::document();
    page.snapshot.images[1].evidence = EvidenceReference::document();
    EXPECT_EQ(ids(ReaderPresentation::items(page.snapshot, &page.document, false, "")),
              (std::vector<std::string>{page.block("p").id, page.block("q").id, imageID(page, "A"),
                                        imageID(page, "B")}));
}

const char* kTablePage = R"(<ul id=list><li id=item>Item
<table id=table><caption>Prices</caption>
<tr id=row><td id=cell>Cell <img src=c.png alt=C> text</td></tr></table></li></ul>)";

std::string blockWithText(const AnalysedPage& page, const std::string& text) {
    for (const auto& block : page.snapshot.blocks) {
        if (!block.runs.empty() && block.runs.front().text.find(text) != std::string::npos) return block.id;
    }
    ADD_FAILURE() << "no block with text " << text;
    return {};
}

TEST(ReaderContentItems, TopLevelItemsLeaveTableContentsToTheTable) {
    const AnalysedPage page(kTablePage);
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, false, "");
    const auto& table = page.block("table");
    const auto itemText = blockWithText(page, "Item");
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, std::nullopt)),
              (std::vector<std::string>{page.block("list").id, page.block("item").id, itemText, table.id}));

    // Not the rows, the cells or the image in a cell: only what lies in the table outside its rows.
    EXPECT_EQ(ids(ReaderPresentation::tableItems(table, items, page.snapshot)),
              std::vector<std::string>{blockWithText(page, "Prices")});

    // Within a root only what lies inside it; the whole document as root is no DOM reference.
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, page.block("item").evidence)),
              (std::vector<std::string>{page.block("item").id, itemText, table.id}));
    EXPECT_TRUE(ReaderPresentation::topLevelItems(items, EvidenceReference::document()).empty());
}

TEST(ReaderContentItems, TableTextReadsAsCaption) {
    const AnalysedPage page("<table id=table><tr id=row><td>Cell</td></tr></table>");
    const auto items = ReaderPresentation::items(page.snapshot, &page.document, false, "");
    const auto& table = page.block("table");
    EXPECT_TRUE(ReaderPresentation::tableItems(table, items, page.snapshot).empty());

    ContentBlock withText = table;
    withText.runs = {{"Stray text", {}, table.evidence, {}}};
    const auto shown = ReaderPresentation::tableItems(table, {ReaderContentItem::block(withText, 0)}, page.snapshot);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id(), table.id);
    EXPECT_EQ(shown[0].asBlock()->block().kind, (Kind{Kind::Other{"caption"}}));
    EXPECT_EQ(shown[0].asBlock()->block().runs, withText.runs);
}

TEST(ReaderContentItems, SplitTableListedOnce) {
    auto part = [](std::string id, Kind kind, std::vector<std::int64_t> path, std::int64_t segment) {
        ContentBlock result;
        result.id = std::move(id);
        result.kind = std::move(kind);
        result.evidence = EvidenceReference::dom("n", std::move(path));
        return ReaderContentItem::block(std::move(result), segment);
    };
    const std::vector<ReaderContentItem> items = {
        part("table", Kind{Kind::Table{}}, {0, 1}, 0), part("cell", Kind{Kind::TableCell{false}}, {0, 1, 0, 0}, 0),
        part("table", Kind{Kind::Table{}}, {0, 1}, 1), part("after", Kind{Kind::Paragraph{}}, {0, 2}, 0)};
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, std::nullopt)),
              (std::vector<std::string>{"table", "after"}));
}

// Tables nested in tables, side by side and at different depths, with items around, inside and between them and
// in any order: an item is left out exactly when a listed table's path is a proper prefix of its own.
TEST(ReaderContentItems, TopLevelItemsAmongManyTables) {
    auto item = [](std::string id, Kind kind, std::vector<std::int64_t> path) {
        ContentBlock result;
        result.id = std::move(id);
        result.kind = std::move(kind);
        result.evidence = EvidenceReference::dom("n", std::move(path));
        return ReaderContentItem::block(std::move(result), 0);
    };
    const Kind table{Kind::Table{}};
    const Kind paragraph{Kind::Paragraph{}};
    const std::vector<ReaderContentItem> items = {
        item("in-nested", paragraph, {0, 1, 0, 2, 7}),
        item("outer", table, {0, 1}),
        item("nested", table, {0, 1, 0, 2}),
        item("in-outer", paragraph, {0, 1, 5}),
        item("between", paragraph, {0, 2}),
        item("below-between", paragraph, {0, 2, 9}),
        item("side", table, {0, 3, 1}),
        item("beside-side", paragraph, {0, 3, 2}),
        item("in-side", paragraph, {0, 3, 1, 0}),
        item("above-side", paragraph, {0, 3}),
        item("ancestor", paragraph, {0}),
        ReaderContentItem::block(ContentBlock{}, 0),  // evidence outside the DOM: always listed
        item("deep", table, {4, 4, 4, 4}),
        item("shallow-after", paragraph, {5}),
        item("in-deep", paragraph, {4, 4, 4, 4, 0}),
    };
    EXPECT_EQ(ids(ReaderPresentation::topLevelItems(items, std::nullopt)),
              (std::vector<std::string>{"outer", "between", "below-between", "side", "beside-side", "above-side",
                                        "ancestor", "", "deep", "shallow-after"}));
}

}  // namespace
}  // namespace quiverleaf
