// A content row drawn from one capture of a page takes the ids of the row drawn alike from another capture, which
// may number the page's nodes anew; a row that draws otherwise is no renaming of it.
#include <gtest/gtest.h>

#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"
#include "Quiverleaf/Support/AnalysedPage.h"

namespace quiverleaf::testing {
namespace ContentRowRenamingTests {

ContentItemView block(const std::string& id, const std::string& label = "P") {
    ContentBlockRow row;
    row.blockID = id;
    row.markupLabel = MarkupLabelButton{label, ReaderSelection{ReaderSelection::Block{id}}, "", label, 0};
    row.inspectSelection = ReaderSelection{ReaderSelection::Block{id}};
    return ContentItemView{id, row};
}

ContentItemView image(const std::string& id, const std::string& alt, const std::string& node) {
    ImageOccurrence occurrence;
    occurrence.id = id;
    occurrence.alt.value = ImageOccurrence::AlternativeText::Text{alt};
    occurrence.evidence = EvidenceReference{EvidenceReference::DOM{node, {}}};
    return ContentItemView{id, ContentImageRow{std::nullopt, std::make_shared<const ImageOccurrence>(occurrence)}};
}

// A table of one line, its one cell holding the item.
ContentItemView table(const std::string& id, ContentItemView inCell, const std::string& badge = "TABLE · 1 row") {
    ContentTable value;
    value.tableID = id;
    value.badge = badge;
    value.inspectSelection = ReaderSelection{ReaderSelection::Block{id}};
    std::vector<ContentTableRow> rows;
    rows.push_back(ContentTableRow{id + "-r", {ContentTableCell{id + "-c", {std::move(inCell)}, false}}});
    value.lines = std::make_shared<ContentTableLines>(std::move(rows));
    return ContentItemView{id, value};
}

std::vector<std::string> imageIDsOf(const ContentItemView& view) {
    std::vector<std::string> ids;
    if (const auto* image = std::get_if<ContentImageRow>(&view.body)) ids.push_back(image->image->id);
    if (const auto* value = std::get_if<ContentTable>(&view.body)) {
        for (std::size_t line = 0; line < value->lineCount(); ++line)
            for (const auto& cell : value->lines->row(line).cells)
                for (const auto& item : cell.items)
                    for (auto& id : imageIDsOf(item)) ids.push_back(id);
    }
    return ids;
}

TEST(ContentRowRenaming, ARowDrawnAlikeTakesEveryIDOfTheOther) {
    const struct {
        const char* name;
        ContentItemView drawn;
        ContentItemView now;
        bool renamed;
    } cases[] = {
        {"a block named anew", block("b2"), block("b9"), true},
        {"the same block", block("b2"), block("b2"), false},
        {"a block of another element", block("b2"), block("b9", "H2"), false},
        {"an image named anew, at another node", image("i2", "An otter", "n4"), image("i5", "An otter", "n7"), true},
        {"an image saying otherwise", image("i2", "An otter", "n4"), image("i5", "A beaver", "n4"), false},
        {"a table, its line, cell and items named anew", table("t1", block("b2")), table("t4", block("b5")), true},
        {"a table holding another item", table("t1", block("b2")), table("t4", block("b5", "H2")), false},
        {"a table of another size", table("t1", block("b2")), table("t4", block("b5"), "TABLE · 2 rows"), false},
        {"an image in a table named anew", table("t1", image("i2", "An otter", "n4")),
         table("t4", image("i6", "An otter", "n9")), true},
        {"a block and an image", block("b2"), image("b2", "An otter", "n4"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto renaming = ContentRows::renaming(c.drawn, c.now);
        ASSERT_EQ(renaming.has_value(), c.renamed);
        if (!renaming) continue;
        auto renamed = c.drawn;
        ContentRows::takeNewCapture(renamed, c.now, *renaming);
        EXPECT_EQ(renamed.id, c.now.id);
        EXPECT_EQ(imageIDsOf(renamed), imageIDsOf(c.now));
        // An image keeps where its old nodes stood, which the row does not show.
        if (imageIDsOf(c.now).empty()) { EXPECT_EQ(renamed, c.now); }
    }
}

// An id the drawn row holds twice that the other names two ways is no renaming: its widgets could take only one.
TEST(ContentRowRenaming, OneIDNamedTwoWaysIsNoRenaming) {
    auto drawn = table("t1", block("b2"));
    auto now = table("t4", block("b5"));
    std::get<ContentTable>(drawn.body).lines->builtRow(0)->cells[0].id = "b2";
    std::get<ContentTable>(now.body).lines->builtRow(0)->cells[0].id = "c7";
    EXPECT_FALSE(ContentRows::renaming(drawn, now).has_value());
}

// A page holding one table of forty lines, each a link and a text, the last line's text given.
std::string tablePage(const std::string& before, const std::string& lastCell) {
    std::string html = "<main>" + before + "<table id=t>";
    for (int line = 0; line < 40; ++line) {
        const auto n = std::to_string(line);
        html += "<tr><td><a href=/r" + n + ">Row " + n + "</a></td><td>" + (line == 39 ? lastCell : "Text " + n) +
                "</td></tr>";
    }
    return html + "</table></main>";
}

// The table of a capture of a page, none of its lines built.
struct Drawn {
    AnalysedPage page;
    ReaderRenderCache cache{page.sharedSnapshot(), page.document};
    ContentRowContext context{page.snapshot, &page.document, &cache, false, "", 17, true};
    ContentItemView item;
    explicit Drawn(const std::string& html) : page(html) {
        item.id = page.block("t").id;
        item.body = ContentRows::table(page.block("t"), context);
    }
    const ContentTable& table() const { return std::get<ContentTable>(item.body); }
};

// A long table of one capture, a few of its lines drawn, and the same table of another capture numbering the page's
// nodes anew: the lines drawn take the new ids, comparing no more lines than were drawn; those drawn later read the
// new capture. A line not drawn that says otherwise is no renaming.
TEST(ContentRowRenaming, ALongTableTakesAnotherCaptureLineByLine) {
    Drawn drawn(tablePage("", "Last"));
    for (std::size_t line : {0, 1, 2}) drawn.table().lines->row(line);
    const Drawn now(tablePage("<p>A paragraph the capture adds first</p>", "Last"));
    const Drawn otherwise(tablePage("<p>A paragraph the capture adds first</p>", "Changed"));
    ASSERT_NE(drawn.item.id, now.item.id);

    EXPECT_FALSE(ContentRows::renaming(drawn.item, otherwise.item).has_value());
    const auto renaming = ContentRows::renaming(drawn.item, now.item);
    ASSERT_TRUE(renaming.has_value());
    EXPECT_EQ(now.table().lines->cellsBuilt(), 3u * 2u) << "lines compared that were never drawn";
    ContentRows::takeNewCapture(drawn.item, now.item, *renaming);
    EXPECT_EQ(drawn.item, now.item);
    for (std::size_t line : {1, 30}) EXPECT_EQ(drawn.table().lines->row(line), now.table().lines->row(line)) << line;
}

// A line not drawn is known by how it sizes, not by what it says: another capture naming every node as the drawn
// one does, whose last line says otherwise in as many letters, is not the table drawn, and that line, drawn later,
// says what the new capture says.
TEST(ContentRowRenaming, ALineNotDrawnReadsTheNewCaptureWhenItSizesAlike) {
    Drawn drawn(tablePage("", "Last"));
    for (std::size_t line : {0, 1, 2}) drawn.table().lines->row(line);
    const Drawn now(tablePage("", "Lost"));
    ASSERT_EQ(drawn.item.id, now.item.id);

    EXPECT_NE(drawn.item, now.item);
    const auto renaming = ContentRows::renaming(drawn.item, now.item);
    ASSERT_TRUE(renaming.has_value());
    ContentRows::takeNewCapture(drawn.item, now.item, *renaming);
    const auto& last = drawn.table().lines->row(39).cells.at(1).items.at(0);
    const auto* row = std::get_if<ContentBlockRow>(&last.body);
    ASSERT_TRUE(row && row->text);
    EXPECT_EQ(row->text->text, "Lost");
}

}  // namespace ContentRowRenamingTests
}  // namespace quiverleaf::testing
