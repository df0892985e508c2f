// Pages laid out with tables, drawn as the report draws a table: the text of every cell wraps inside what is shown,
// a layout table takes the width it is given and no more, and a table whose columns need more than that scrolls.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <pango/pango.h>

#include <string>
#include <vector>

#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Report/Content/ContentSectionTest.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"

namespace quiverleaf {
namespace ContentTableLayoutTests {

using testing::descendants;
using testing::saveScreenshot;
using testing::waitUntilSettled;

// A width the report gives a table in a window narrower than the report's column.
constexpr int kReportWidth = 780;

std::string words(int count, const std::string& first) {
    static const char* const kWords[] = {"the",    "council", "agreed", "on",      "Tuesday", "that", "harbour",
                                         "fees",   "would",   "rise",   "slowly",  "over",    "three", "years,",
                                         "while",  "fishing", "boats",  "remain",  "exempt",  "until", "spring."};
    std::string text = first;
    for (int word = 0; word < count; ++word) text += std::string(" ") + kWords[word % 21];
    return text;
}

std::string menu() {
    return "<a href=/>Home</a><br><a href=/world>World</a><br><a href=/sport>Sport</a><br>"
           "<a href=/weather>Weather</a>";
}

// An old news site: a menu, the story in a column set 210 pixels wide, a column of notices set 280.
std::string newsSite() {
    return "<main><table id=layout width=760 cellpadding=0><tr><td width=120 valign=top>" + menu() +
           "</td><td width=210 valign=top><h2>Harbour fees to rise</h2><p>" + words(90, "Story:") + "</p><p>" +
           words(60, "Then") + " biggest success stories of the year.</p></td><td width=280 valign=top>"
           "<p>Notices</p><p>" + words(12, "Internal:") + "</p></td></tr></table></main>";
}

// Layout tables in layout tables: a menu's table, the story's table of two columns, a notices' table.
std::string nestedLayoutTables() {
    return "<main><table id=layout><tr><td><table><tr><td>" + menu() + "</td></tr></table></td><td><table><tr><td><p>" +
           words(70, "Story:") + "</p></td><td><p>" + words(40, "Aside:") + "</p></td></tr></table></td><td>"
           "<table><tr><td><p>" + words(30, "Notices:") + "</p></td></tr></table></td></tr></table></main>";
}

std::string ninetyPercentTable() {
    return "<main><table id=layout width=\"90%\"><tr><td><p>" + words(80, "Left:") + "</p></td><td><p>" +
           words(50, "Right:") + "</p></td></tr></table></main>";
}

// A news layout whose narrow first column holds a picture beside its caption.
std::string pictureInNarrowCell() {
    return "<main><table id=layout width=760><tr><td width=90 valign=top><img src=/portrait.png "
           "alt=\"Alternative view of the harbour\"><br>Portrait</td><td valign=top><h2>Harbour fees</h2><p>" +
           words(120, "Story:") + "</p></td><td width=120 valign=top><p>" + words(20, "Notices:") +
           "</p></td></tr></table></main>";
}

// A data table of ten columns of figures: more than the report's width, it scrolls, each figure whole.
std::string wideDataTable() {
    std::string html = "<main><table id=layout><tr>";
    for (int column = 0; column < 10; ++column) html += "<th>Quarter " + std::to_string(column + 1) + "</th>";
    html += "</tr>";
    for (int row = 0; row < 6; ++row) {
        html += "<tr>";
        for (int column = 0; column < 10; ++column)
            html += "<td>" + std::to_string(1000 + row * 137 + column * 71) + ",25 EUR</td>";
        html += "</tr>";
    }
    return html + "</table></main>";
}

class ContentTableLayoutTest : public testing::ContentSectionTest {
protected:
    // The table of the page, alone in a section drawn at the report's width.
    ReaderDocumentSection& showTable(const std::string& url, const std::string& html) {
        harness.pages[url] = html;
        visit(url);
        const auto items = section()->items();
        EXPECT_FALSE(items.empty());
        auto* content = section(items.back());
        present(*content, kReportWidth + 32);
        EXPECT_TRUE(waitUntilSettled(window));
        return *content;
    }
};

int lineCount(StyledTextLabel& label) { return pango_layout_get_line_count(gtk_label_get_layout(label.gobj())); }

// Where the widget lies in another.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& other) {
    graphene_rect_t bounds{};
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), other.gobj(), &bounds));
    return bounds;
}

TEST_F(ContentTableLayoutTest, LayoutTablesWrapTheirTextInTheWidthTheyAreGivenAndWideTablesScroll) {
    struct Case {
        const char* name;
        std::string html;
        bool scrolls;
        // Words whose line stays whole: a menu's entry, a figure.
        std::vector<std::string> whole;
        std::size_t imageCards = 0;
    };
    const Case cases[] = {
        {"table-layout-news-site", newsSite(), false, {"Home", "Weather", "Notices"}},
        {"table-layout-nested", nestedLayoutTables(), false, {"Home", "Weather"}},
        {"table-layout-ninety-percent", ninetyPercentTable(), false, {}},
        {"table-layout-picture-in-narrow-cell", pictureInNarrowCell(), false, {"Portrait"}, 1},
        {"table-layout-wide-data", wideDataTable(), true, {"Quarter 1", "Quarter 10", "1000,25 EUR", "2325,25 EUR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& content = showTable(std::string("https://example.com/") + c.name, c.html);
        saveScreenshot(window, c.name);
        const auto scrollers = descendants<SidewaysScroller>(content);
        ASSERT_FALSE(scrollers.empty());
        const auto outer = scrollers.front()->adjustment();
        EXPECT_EQ(outer->get_upper() > outer->get_page_size() + 0.5, c.scrolls) << "the table scrolls sideways";
        // No table inside scrolls: each has the width its cells need.
        for (std::size_t index = 1; index < scrollers.size(); ++index) {
            const auto inner = scrollers[index]->adjustment();
            EXPECT_LE(inner->get_upper(), inner->get_page_size() + 0.5) << "a table inside a cell scrolls";
        }
        const double shownWidth = scrollers.front()->get_width();
        for (auto* label : descendants<StyledTextLabel>(content)) {
            if (!label->get_mapped()) continue;
            const std::string text = label->get_text();
            SCOPED_TRACE(text.substr(0, 40));
            // Every line inside its cell, and, in a table that does not scroll, inside what the table shows.
            for (auto* cell = label->get_parent(); cell; cell = cell->get_parent()) {
                if (!cell->has_css_class("quiverleaf-content-cell")) continue;
                const auto inCell = boundsIn(*label, *cell);
                EXPECT_GE(inCell.origin.x, 0);
                EXPECT_LE(inCell.origin.x + inCell.size.width, cell->get_width() + 0.5);
            }
            PangoRectangle logical;
            pango_layout_get_pixel_extents(gtk_label_get_layout(label->gobj()), nullptr, &logical);
            EXPECT_LE(logical.width, label->get_width() + 1) << "the text is wider than its label";
            if (!c.scrolls) {
                const auto inTable = boundsIn(*label, *scrollers.front());
                EXPECT_GE(inTable.origin.x, 0);
                EXPECT_LE(inTable.origin.x + inTable.size.width, shownWidth + 0.5) << "cut at the table's edge";
            }
            for (const auto& whole : c.whole) {
                if (text == whole) { EXPECT_EQ(lineCount(*label), 1) << "a column narrower than its content needs"; }
            }
        }
        // An image card in a cell has the room its texts need: narrower, they end in an ellipsis ("Alte…").
        const auto cards = descendants<WebsiteImageCard>(content);
        EXPECT_EQ(cards.size(), c.imageCards);
        for (auto* card : cards) {
            for (auto* label : descendants<Gtk::Label>(*card)) {
                SCOPED_TRACE(std::string(label->get_text()));
                EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(label->gobj())))
                    << "an image card's text is cut";
            }
        }
    }
}

}  // namespace ContentTableLayoutTests
}  // namespace quiverleaf
