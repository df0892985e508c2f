// Pages that read right to left, drawn: every kind of content row starts from the right, its marker and label
// there, its text reading from there; a table's first column stands on the right and shows first; and a Hebrew list
// inside an English page does the same while the English rows around it stay as they were.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Report/Content/ContentSectionTest.h"
#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"
#include "Quiverleaf/Views/Report/ReportHeadingButton.h"
#include "Quiverleaf/Views/Report/ReportRowView.h"

namespace quiverleaf {
namespace RightToLeftContentTests {

using testing::descendants;
using testing::saveScreenshot;
using testing::waitUntilDrawn;

constexpr const char* kArabicURL = "https://example.com/ar/tram";
constexpr const char* kArabicPage = R"HTML(<!doctype html><html lang=ar dir=rtl><title>الترام</title><main>
<h1>المجلس البلدي يقرّ تمديد الترام</h1>
<p>iPhone 15 هو الهاتف الأكثر مبيعاً بحسب
<a href="/ar/market/">تقرير السوق الصادر أمس عن غرفة التجارة</a> وقد نشرته الصحف.</p>
<ul><li>أرصفة أعرض</li><li>مسار للدراجات</li></ul>
<ol><li>المسح الهندسي</li><li>الأشغال</li></ol>
<blockquote><p>«ننتظر هذا منذ عقدين»، قالت مريم.</p></blockquote>
<figure><img src="http://127.0.0.1:1/photo.png" alt="أعضاء المجلس يصوتون">
<figcaption>خلال التصويت</figcaption></figure>
<table><tr><th>الخط</th><th>2024</th><th>2025</th><th>2026</th><th>2027</th><th>2028</th><th>ملاحظات</th></tr>
<tr><td>الخط 1</td><td>12000</td><td>13100</td><td>13900</td><td>14200</td><td>15000</td><td>زيادة طفيفة</td></tr>
</table>
</main></html>)HTML";

constexpr const char* kEnglishURL = "https://example.com/phrases";
constexpr const char* kEnglishPage = R"HTML(<!doctype html><html lang=en><title>Phrases</title><main>
<h1>Travel phrases</h1><p>A few phrases in Hebrew.</p>
<ul lang=he><li>בוקר טוב</li><li>תודה רבה</li></ul>
<ul><li>Good morning</li></ul>
</main></html>)HTML";

// Numbered and bulleted lists in both directions, and items whose text lies in a block inside them: a blog's
// chapter list of divs, a paragraph, a menu item of a link and a nested list.
constexpr const char* kListsURL = "https://example.com/lists";
constexpr const char* kListsPage = R"HTML(<!doctype html><html lang=en><title>Lists</title><main>
<ol><li>Survey the route</li><li>Works begin</li></ol>
<ol dir=rtl lang=ar><li>المسح الهندسي</li><li>الأشغال</li></ol>
<ul lang=zh><li><div class=title><a href="/c1">第一章 开始</a></div></li><li><div>第二章</div></li></ul>
<ul><li><p>Wrapped in a paragraph</p></li><li><a href="/menu">Menu</a><ul><li>Sub item</li></ul></li></ul>
</main></html>)HTML";

graphene_rect_t bounds(Gtk::Widget& widget, Gtk::Widget& in) {
    graphene_rect_t rect{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), in.gobj(), &rect));
    return rect;
}

// The first label holding the text; with `whole`, the first whose text it is.
template <typename Label = Gtk::Label>
Label* labelWith(Gtk::Widget& root, const std::string& text, bool whole = false) {
    for (auto* label : descendants<Label>(root)) {
        const std::string shown = label->get_text();
        if (whole ? shown == text : shown.find(text) != std::string::npos) return label;
    }
    return nullptr;
}

// Where the label's text begins and ends, in the coordinates of `in`, and the direction its first line reads in.
struct DrawnText {
    double left = 0;
    double right = 0;
    PangoDirection direction = PANGO_DIRECTION_NEUTRAL;
};

DrawnText drawnText(Gtk::Label& label, Gtk::Widget& in) {
    int x = 0, y = 0;
    gtk_label_get_layout_offsets(label.gobj(), &x, &y);
    auto* layout = gtk_label_get_layout(label.gobj());
    PangoRectangle ink{}, logical{};
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const auto place = bounds(label, in);
    const double left = place.origin.x + x + logical.x;
    return {left, left + logical.width,
            static_cast<PangoDirection>(pango_layout_get_line_readonly(layout, 0)->resolved_dir)};
}

// Where the first line of the label's text stands on, in the coordinates of `in`.
double firstBaseline(Gtk::Label& label, Gtk::Widget& in) {
    int x = 0, y = 0;
    gtk_label_get_layout_offsets(label.gobj(), &x, &y);
    return bounds(label, in).origin.y + y +
           static_cast<double>(pango_layout_get_baseline(gtk_label_get_layout(label.gobj()))) / PANGO_SCALE;
}

class RightToLeftContentTest : public testing::ContentSectionTest {
protected:
    RightToLeftContentTest() {
        harness.pages[kArabicURL] = kArabicPage;
        harness.pages[kEnglishURL] = kEnglishPage;
        harness.pages[kListsURL] = kListsPage;
    }
};

TEST_F(RightToLeftContentTest, AnArabicPageReadsFromTheRightInEveryRowKind) {
    auto& section = showWhole(kArabicURL, 960);
    saveScreenshot(window, "content-right-to-left");

    // Heading and paragraph: the markup label on the right, the text ending at the right edge and reading from
    // there, also where it opens with a Latin name.
    for (const char* opening : {"المجلس", "iPhone", "«ننتظر"}) {
        SCOPED_TRACE(opening);
        auto* text = labelWith<StyledTextLabel>(section, opening);
        ASSERT_TRUE(text);
        const auto drawn = drawnText(*text, window);
        const auto box = bounds(*text, window);
        EXPECT_EQ(drawn.direction, PANGO_DIRECTION_RTL);
        EXPECT_NEAR(drawn.right, box.origin.x + box.size.width, 2);
        EXPECT_GT(drawn.left, box.origin.x + 20) << "a short text keeps to the right";
    }
    auto* paragraph = labelWith<StyledTextLabel>(section, "iPhone");
    auto* label = labelWith(section, "P", true);
    ASSERT_TRUE(paragraph && label);
    EXPECT_GT(bounds(*label, window).origin.x, bounds(*paragraph, window).origin.x + 100);

    // Lists: the bullet and the number on the right of their items.
    for (const auto& [marker, item] : {std::pair{"•", "أرصفة"}, std::pair{"1.", "المسح"}}) {
        SCOPED_TRACE(marker);
        auto* markerLabel = labelWith(section, marker, true);
        auto* itemLabel = labelWith<StyledTextLabel>(section, item);
        ASSERT_TRUE(markerLabel && itemLabel);
        const auto drawnItem = drawnText(*itemLabel, window);
        EXPECT_GE(drawnText(*markerLabel, window).left, drawnItem.right);
    }

    // The image's card from the right: its picture there, its alternative text and caption reading from there.
    auto cards = descendants<WebsiteImageCard>(section);
    ASSERT_EQ(cards.size(), 1u);
    auto* alternative = labelWith(*cards.front(), "أعضاء المجلس");
    ASSERT_TRUE(alternative);
    const auto card = bounds(*cards.front(), window);
    EXPECT_EQ(drawnText(*alternative, window).direction, PANGO_DIRECTION_RTL);
    EXPECT_GT(drawnText(*alternative, window).left, card.origin.x + card.size.width / 2);

    // The table: its first column on the right.
    auto* firstColumn = labelWith<StyledTextLabel>(section, "الخط");
    auto* secondColumn = labelWith<StyledTextLabel>(section, "2024");
    ASSERT_TRUE(firstColumn && secondColumn);
    EXPECT_GT(bounds(*firstColumn, window).origin.x, bounds(*secondColumn, window).origin.x + 100);
}

// A table wider than the report shows its first columns, at its right end, and scrolls from there.
TEST_F(RightToLeftContentTest, AWideRightToLeftTableShowsItsFirstColumnFirst) {
    auto& section = showWhole(kArabicURL, 760);
    auto scrollers = descendants<SidewaysScroller>(section);
    ASSERT_EQ(scrollers.size(), 1u);
    auto& scroller = *scrollers.front();
    const auto adjustment = scroller.adjustment();
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the table overflows the row";
    EXPECT_DOUBLE_EQ(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
    auto* firstColumn = labelWith<StyledTextLabel>(section, "الخط");
    ASSERT_TRUE(firstColumn);
    const auto shown = bounds(scroller, window);
    const auto cell = bounds(*firstColumn, window);
    EXPECT_GE(cell.origin.x, shown.origin.x);
    EXPECT_LE(cell.origin.x + cell.size.width, shown.origin.x + shown.size.width + 1);
    saveScreenshot(window, "content-right-to-left-wide-table");

    // Scrolled to its other end, the last column shows.
    adjustment->set_value(0);
    ASSERT_TRUE(testing::runMainLoopUntil([&] {
        auto* lastColumn = labelWith<StyledTextLabel>(section, "ملاحظات");
        return lastColumn && lastColumn->get_mapped() && bounds(*lastColumn, window).origin.x >= shown.origin.x;
    }));
}

TEST_F(RightToLeftContentTest, AHebrewListInAnEnglishPageReadsFromTheRightAlone) {
    auto& section = showWhole(kEnglishURL, 960);
    saveScreenshot(window, "content-hebrew-list-in-english");
    for (const char* item : {"בוקר טוב", "תודה רבה"}) {
        auto* text = labelWith<StyledTextLabel>(section, item);
        ASSERT_TRUE(text);
        const auto drawn = drawnText(*text, window);
        const auto box = bounds(*text, window);
        EXPECT_EQ(drawn.direction, PANGO_DIRECTION_RTL) << item;
        EXPECT_NEAR(drawn.right, box.origin.x + box.size.width, 2) << item;
    }
    auto* english = labelWith<StyledTextLabel>(section, "Good morning");
    auto* hebrew = labelWith<StyledTextLabel>(section, "בוקר טוב");
    ASSERT_TRUE(english && hebrew);
    const auto englishBox = bounds(*english, window);
    EXPECT_EQ(drawnText(*english, window).direction, PANGO_DIRECTION_LTR);
    EXPECT_NEAR(drawnText(*english, window).left, englishBox.origin.x, 2);
    // Their bullets on the sides their texts start from.
    auto bullets = std::vector<Gtk::Label*>{};
    for (auto* label : descendants<Gtk::Label>(section)) {
        if (std::string(label->get_text()) == "•") bullets.push_back(label);
    }
    ASSERT_EQ(bullets.size(), 3u);
    EXPECT_GE(drawnText(*bullets[0], window).left, drawnText(*hebrew, window).right);
    EXPECT_LE(drawnText(*bullets[2], window).right, drawnText(*english, window).left);
}

// A content row's frame, narrower than the report's column, stands at the column's edge its item reads from, as the
// report row puts it; the section of an English item at the left edge.
TEST_F(RightToLeftContentTest, AContentRowsFrameStandsOnItsItemsSide) {
    harness.visit(kEnglishURL);
    std::optional<ReaderContentItem> hebrew, english;
    for (const auto& item : *harness.model->renderCache()->items(false, "", true)) {
        const auto* block = item.asBlock();
        if (!block || block->block().runs.empty()) continue;
        if (block->block().runs.front().text == "בוקר טוב") hebrew = item;
        if (block->block().runs.front().text == "Good morning") english = item;
    }
    ASSERT_TRUE(hebrew && english);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    std::vector<ReaderDocumentSection*> sections;
    for (const auto& item : {*hebrew, *english}) {
        sections.push_back(Gtk::make_managed<ReaderDocumentSection>(*harness.model, harness.model->snapshot(), item,
                                                                    preferences, viewer, false));
        column->append(*Gtk::make_managed<WidthClamp>(*sections.back(), 400, Gtk::Align::START));
    }
    window.set_default_size(1000, -1);
    window.set_child(*column);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    EXPECT_NEAR(bounds(*sections[0], window).origin.x, 600, 1);
    EXPECT_NEAR(bounds(*sections[1], window).origin.x, 0, 1);
}

// An outline row and a link row read in their heading's and link's direction; a recycled outline row takes the
// direction of the heading it shows now.
TEST_F(RightToLeftContentTest, OutlineAndLinkRowsReadInTheirOwnDirection) {
    harness.visit(kArabicURL);
    const auto snapshot = harness.model->snapshot();
    ASSERT_FALSE(snapshot->headings.empty());
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    auto* heading = Gtk::make_managed<ReportHeadingButton>(*harness.model, snapshot->headings.front());
    box->append(*heading);
    std::vector<const quiverbed::LinkOccurrence*> group{&snapshot->links.front()};
    auto* link = Gtk::make_managed<DestinationGroupCard>(*harness.model, group);
    box->append(*link);
    box->set_margin(16);
    window.set_default_size(700, -1);
    window.set_child(*box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    saveScreenshot(window, "outline-and-link-rows-right-to-left");

    auto* headingText = labelWith(*heading, "المجلس");
    auto* badge = labelWith(*heading, "H1", true);
    ASSERT_TRUE(headingText && badge);
    EXPECT_EQ(drawnText(*headingText, window).direction, PANGO_DIRECTION_RTL);
    EXPECT_GE(drawnText(*badge, window).left, drawnText(*headingText, window).right);

    // The link's label ends at the right, its address in one piece in its order.
    auto* linkLabel = labelWith(*link, "تقرير السوق");
    ASSERT_TRUE(linkLabel);
    const auto drawnLink = drawnText(*linkLabel, window);
    EXPECT_EQ(drawnLink.direction, PANGO_DIRECTION_RTL);
    EXPECT_GT(drawnLink.left, bounds(*link, window).origin.x + 40);

    // The same row, recycled for a heading of an English page, reads from the left again.
    harness.visit(kEnglishURL);
    heading->bind(harness.model->snapshot()->headings.front());
    ASSERT_TRUE(waitUntilDrawn(window));
    auto* englishText = labelWith(*heading, "Travel phrases");
    ASSERT_TRUE(englishText);
    EXPECT_EQ(drawnText(*englishText, window).direction, PANGO_DIRECTION_LTR);
    EXPECT_LE(drawnText(*badge, window).right, drawnText(*englishText, window).left);
}

// A list item's line holds its label, its marker and its first text, whichever block inside the item that text
// lies in, and the marker stands on the text's baseline in either direction, whatever font the text is set in.
TEST_F(RightToLeftContentTest, AListItemsLabelMarkerAndFirstTextStandOnOneLine) {
    auto& section = showWhole(kListsURL, 900);
    saveScreenshot(window, "content-list-lines");
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Survey the route", "1."}, {"Works begin", "2."},          {"المسح الهندسي", "1."}, {"الأشغال", "2."},
        {"第一章 开始", "•"},       {"第二章", "•"}, {"Wrapped in a paragraph", "•"},    {"Menu", "•"},
        {"Sub item", "•"},
    };
    for (const auto& [text, marker] : lines) {
        SCOPED_TRACE(text);
        auto* label = labelWith<StyledTextLabel>(section, text);
        ASSERT_TRUE(label);
        // The row that holds the text, its label and its marker.
        auto* row = label->get_parent();
        std::vector<Gtk::Label*> markers, itemLabels;
        for (auto* part : descendants<Gtk::Label>(*row)) {
            if (std::string(part->get_text()) == marker) markers.push_back(part);
            if (part->get_text() == "LI") itemLabels.push_back(part);
        }
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_NEAR(firstBaseline(*markers.front(), window), firstBaseline(*label, window), 1);
        ASSERT_EQ(itemLabels.size(), 1u);
        const auto line = bounds(*label, window);
        const auto itemLabel = bounds(*itemLabels.front(), window);
        // It begins on the text's first line: not on a row above, nor below that line.
        EXPECT_GE(itemLabel.origin.y, line.origin.y);
        EXPECT_LT(itemLabel.origin.y, firstBaseline(*label, window));
    }
    // No item shows its label on a row of its own.
    std::size_t itemLabels = 0;
    for (auto* label : descendants<Gtk::Label>(section)) itemLabels += label->get_text() == "LI" ? 1 : 0;
    EXPECT_EQ(itemLabels, lines.size());
}

}  // namespace RightToLeftContentTests
}  // namespace quiverleaf
