#include "Quiverleaf/Views/Report/Content/ReaderDocumentSection.h"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cstring>
#include <functional>

#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Report/Content/ContentRowViews.h"
#include "Quiverleaf/Views/Report/Content/ContentSectionTest.h"
#include "Quiverleaf/Views/Report/Content/ContentTableView.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"
#include "Quiverleaf/Views/Report/Content/RichContentPage.h"
#include "Quiverleaf/Views/Report/Content/SectionTitleLine.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"

namespace quiverleaf {
namespace ReaderDocumentSectionTests {

using testing::descendants;
using testing::saveScreenshot;
using testing::waitUntilDrawn;

StyledTextLabel* labelContaining(Gtk::Widget& root, const std::string& text) {
    for (auto* label : descendants<StyledTextLabel>(root)) {
        if (label->styledText().text.find(text) != std::string::npos) return label;
    }
    return nullptr;
}

const StyledSpan* spanOf(const StyledText& text, const std::string& piece) {
    for (const auto& span : text.spans) {
        if (text.spanText(span) == piece) return &span;
    }
    return nullptr;
}

class ReaderDocumentSectionTest : public testing::ContentSectionTest {
protected:
    ReaderDocumentSectionTest() { harness.pages[testing::kRichContentURL] = testing::richContentPage(); }
    void show(const std::string& url = testing::kRichContentURL) { visit(url); }
    std::string blockID(const std::string& element) {
        for (const auto& block : harness.model->snapshot()->blocks) {
            for (const auto& attribute : block.attributes) {
                if (attribute.name == "id" && attribute.value == element) return block.id;
            }
        }
        ADD_FAILURE() << element;
        return {};
    }
    // The widget in a scrolled view filling the window at the size, shown but not yet drawn.
    Gtk::ScrolledWindow* presentScrolled(Gtk::Widget& content, int width, int height) {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_child(content);
        window.set_default_size(width, height);
        window.set_child(*scroller);
        window.present();
        return scroller;
    }
};

TEST_F(ReaderDocumentSectionTest, RichPageAtTheDefaultAndTheLargestTextSize) {
    show();
    harness.model->setMainOnly(false);
    for (double size : {ReaderTextSizeRange::standard, ReaderTextSizeRange::maximum}) {
        SCOPED_TRACE(size);
        preferences.setTextSize(size);
        auto* content = section();
        Gtk::Window shot;
        shot.set_default_size(960, -1);
        content->set_margin(16);
        shot.set_child(*content);
        shot.present();
        ASSERT_TRUE(waitUntilDrawn(shot));
        const auto file = saveScreenshot(shot, "content-section-" + std::to_string(static_cast<int>(size)) + "pt");
        EXPECT_GT(testing::distinctColourCount(file), 50u);
        // The page's own "<" and "&" arrive as text, not as markup.
        auto* intro = labelContaining(*content, "inline code");
        ASSERT_TRUE(intro);
        EXPECT_NE(std::string(intro->get_text()).find("& a <tag>."), std::string::npos);
        // The largest size makes the same content taller.
        shot.close();
    }
}

TEST_F(ReaderDocumentSectionTest, LinksOpenThroughTheModelByClickOrKeyAndCredentialsStayUnlinked) {
    auto* content = &showWhole(testing::kRichContentURL, 900);

    auto* line = labelContaining(*content, "to the start");
    ASSERT_TRUE(line);
    const auto& text = line->styledText();
    // A point inside the fragment link's text hits that link.
    const auto* fragment = spanOf(text, "to the start");
    ASSERT_TRUE(fragment);
    EXPECT_EQ(fragment->style.linkURL, std::string(testing::kRichContentURL) + "#intro");
    int offsetX = 0, offsetY = 0;
    gtk_label_get_layout_offsets(line->gobj(), &offsetX, &offsetY);
    const auto rectangle = line->get_layout()->index_to_pos(static_cast<int>(fragment->start + 2));
    const double x = offsetX + (rectangle.get_x() + rectangle.get_width() / 2.0) / PANGO_SCALE;
    const double y = offsetY + (rectangle.get_y() + rectangle.get_height() / 2.0) / PANGO_SCALE;
    EXPECT_EQ(line->linkAt(x, y), fragment->style.linkURL);

    // The credentials link keeps the accent colour but no destination.
    const auto* credentials = spanOf(text, "with credentials");
    ASSERT_TRUE(credentials);
    EXPECT_EQ(credentials->style.colour, TextColourRole::accent);
    EXPECT_FALSE(credentials->style.linkURL);

    // From the keyboard: the caret before the fragment link, Enter follows it, and the model reveals its target.
    EXPECT_TRUE(line->get_focusable());
    const int characters = g_utf8_pointer_to_offset(text.text.c_str(), text.text.c_str() + fragment->start);
    // In the plain text before it ("back "), Enter follows nothing, not even the link that comes next.
    const auto selectionBefore = harness.model->selection();
    line->select_region(characters - 2, characters - 2);
    EXPECT_FALSE(line->activateLinkAtCaret());
    EXPECT_EQ(harness.model->selection(), selectionBefore);
    line->select_region(characters, characters);
    ASSERT_TRUE(line->activateLinkAtCaret());
    ASSERT_TRUE(harness.model->selection());
    EXPECT_EQ(*harness.model->selection(), (ReaderSelection{ReaderSelection::Block{blockID("intro")}}));
}

TEST_F(ReaderDocumentSectionTest, HeaderFollowsTheModelAndWritesThePreferences) {
    show();
    auto* content = section(std::nullopt, true);
    present(*content, 900);
    ASSERT_TRUE(content->mainOnlyCheckbox() && content->markupLabelsCheckbox());
    EXPECT_TRUE(content->mainOnlyCheckbox()->get_sensitive());
    EXPECT_TRUE(content->mainOnlyCheckbox()->get_active());
    EXPECT_EQ(content->explanationLabel()->get_text().substr(0, 16), "Showing content ");
    EXPECT_FALSE(content->emptyNoteLabel());
    // A header-only section draws no items.
    EXPECT_TRUE(descendants<StyledTextLabel>(*content).empty());

    content->mainOnlyCheckbox()->set_active(false);
    EXPECT_FALSE(harness.model->mainOnly());
    EXPECT_EQ(content->explanationLabel()->get_text().substr(0, 22), "All extracted content ");
    // The checkbox follows the model's flag set elsewhere, and writes nothing back.
    int announced = 0;
    auto counting = harness.model->signal(ReaderModel::Group::mainOnly).connect([&] { ++announced; });
    harness.model->setMainOnly(true);
    EXPECT_TRUE(content->mainOnlyCheckbox()->get_active());
    EXPECT_EQ(announced, 1);
    counting.disconnect();
    content->mainOnlyCheckbox()->set_active(false);
    EXPECT_FALSE(harness.model->mainOnly());

    content->markupLabelsCheckbox()->set_active(false);
    EXPECT_FALSE(preferences.showMarkupLabels());
    // The section redrew itself with the checkbox as stored.
    ASSERT_TRUE(content->markupLabelsCheckbox());
    EXPECT_FALSE(content->markupLabelsCheckbox()->get_active());
}

TEST_F(ReaderDocumentSectionTest, WithoutMainContentTheCheckboxIsOffAndAFilterThatKeepsNothingSaysSo) {
    const std::string url = "https://example.com/plain";
    harness.pages[url] = "<p>Only loose text.</p>";
    show(url);
    harness.model->setSearch("nothing like this");
    auto* content = section(std::nullopt, true);
    present(*content, 900);
    EXPECT_FALSE(content->mainOnlyCheckbox()->get_sensitive());
    EXPECT_EQ(content->explanationLabel()->get_text(),
              "All extracted content in document order. Main content only is unavailable because this HTML has no "
              "content in explicit main, article or role=main elements.");
    ASSERT_TRUE(content->emptyNoteLabel());
    EXPECT_EQ(content->emptyNoteLabel()->get_text(), "No content matches this filter.");
}

TEST_F(ReaderDocumentSectionTest, TitleLineFallsBackAsTheReportNarrows) {
    show();
    auto* content = section(std::nullopt, true);
    present(*content, 900);
    auto lines = descendants<SectionTitleLine>(*content);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->layoutFor(900), SectionTitleLine::Layout::row);
    EXPECT_EQ(lines[0]->layoutFor(300), SectionTitleLine::Layout::titleAbove);
    EXPECT_EQ(lines[0]->layoutFor(120), SectionTitleLine::Layout::stacked);
}

// Where a widget lies inside another, in the other's coordinates.
graphene_rect_t boundsIn(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    graphene_rect_t bounds;
    EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), ancestor.gobj(), &bounds));
    return bounds;
}

TEST_F(ReaderDocumentSectionTest, BlockTextTakesTheWidthBesideItsLabelAndMarkerAndShowsWhole) {
    show();
    harness.model->setMainOnly(false);
    struct Case {
        bool markupLabels;
        std::string text;
        double textStart;  // from the row's leading edge: indentation, label column, marker column and their spacing
    };
    // A list's item stands indented inside its row's background.
    constexpr double kListIndentation = 16;
    const std::vector<Case> cases = {
        {true, "Black tea", kListIndentation + 64 + 12 + 24 + 12},
        {false, "Black tea", kListIndentation + 24 + 12},
        {true, "to the next page", 64 + 12},
        {false, "to the next page", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text + (test.markupLabels ? " with labels" : " without labels"));
        preferences.setShowMarkupLabels(test.markupLabels);
        auto* content = section();
        present(*content, 700);
        auto* label = labelContaining(*content, test.text);
        ASSERT_TRUE(label);
        // The row the text sits in, on its background.
        auto* row = label->get_parent();
        ASSERT_TRUE(row);
        const auto text = boundsIn(*label, *row);
        const auto whole = boundsIn(*row, *row);
        EXPECT_DOUBLE_EQ(text.origin.x, test.textStart);
        EXPECT_DOUBLE_EQ(text.origin.x + text.size.width, whole.size.width);
        // Tall enough for every line at the width it was given.
        int minimum = 0, natural = 0, ignored = -1;
        label->measure(Gtk::Orientation::VERTICAL, label->get_width(), minimum, natural, ignored, ignored);
        EXPECT_GE(label->get_height(), natural);
        EXPECT_GE(whole.size.height, text.size.height);
    }
}

// A list item's text stands in its column whatever blocks hold it: the blocks after the one beside the marker line up
// with that one, as a browser draws them; a nested list's items stand further in.
TEST_F(ReaderDocumentSectionTest, ListItemTextAfterItsFirstBlockStaysInTheItemsColumn) {
    const std::string url = "https://example.com/list-blocks";
    harness.pages[url] = R"(<main><ul>
<li><h3>Headed title</h3>Text after the heading</li>
<li><p>First paragraph</p><p>Second paragraph</p></li>
<li><div><p>Wrapped first</p></div><p>Wrapped second</p></li>
<li><p>Outer first</p><ul><li>Inner item</li></ul><p>Outer after the list</p></li>
<li><p>Before a quotation</p><blockquote>Quoted in the item</blockquote></li>
</ul></main>)";
    struct Case {
        std::string first;  // the text beside the item's marker
        std::string later;
        double further;     // how much further in the later text stands
    };
    constexpr double kIndentStep = 16;
    const std::vector<Case> cases = {
        {"Headed title", "Text after the heading", 0},
        {"First paragraph", "Second paragraph", 0},
        {"Wrapped first", "Wrapped second", 0},
        {"Outer first", "Outer after the list", 0},
        {"Outer first", "Inner item", kIndentStep},
        {"Before a quotation", "Quoted in the item", 0},
    };
    for (bool markupLabels : {true, false}) {
        preferences.setShowMarkupLabels(markupLabels);
        visit(url);
        harness.model->setMainOnly(false);
        auto* content = section();
        present(*content, 700);
        if (markupLabels) saveScreenshot(window, "list-item-blocks");
        for (const auto& test : cases) {
            SCOPED_TRACE(test.later + (markupLabels ? " with labels" : " without labels"));
            auto* first = labelContaining(*content, test.first);
            auto* later = labelContaining(*content, test.later);
            ASSERT_TRUE(first && later);
            EXPECT_DOUBLE_EQ(boundsIn(*later, *content).origin.x,
                             boundsIn(*first, *content).origin.x + test.further);
        }
    }
}

TEST_F(ReaderDocumentSectionTest, MarkupLabelButtonsInspectAndGoWhenTurnedOff) {
    show();
    std::optional<ReaderContentItem> heading;
    for (const auto& item : section()->items()) {
        if (item.id() == blockID("title")) heading = item;
    }
    ASSERT_TRUE(heading);
    auto* content = section(heading);
    present(*content, 900);
    auto buttons = descendants<Gtk::Button>(*content);
    ASSERT_FALSE(buttons.empty());
    buttons.front()->activate();
    harness.settle();
    ASSERT_TRUE(harness.model->selection());
    EXPECT_EQ(*harness.model->selection(), (ReaderSelection{ReaderSelection::Block{heading->id()}}));

    preferences.setShowMarkupLabels(false);
    EXPECT_TRUE(descendants<Gtk::Button>(*content).empty());

    // The row's context menu inspects it still.
    harness.model->closeInspector();
    harness.model->setSelection(std::nullopt);
    auto* row = content->get_first_child();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->activate_action("content-row.inspect"));
    ASSERT_TRUE(harness.model->selection());
    EXPECT_EQ(*harness.model->selection(), (ReaderSelection{ReaderSelection::Block{heading->id()}}));

    // A right click opens the menu, which a screen reader reads by the row's words, not by its type.
    GListModel* controllers = gtk_widget_observe_controllers(row->gobj());
    for (guint index = 0; index < g_list_model_get_n_items(controllers); ++index) {
        auto* controller = g_list_model_get_item(controllers, index);
        if (GTK_IS_GESTURE_CLICK(controller)) g_signal_emit_by_name(controller, "pressed", 1, 4.0, 4.0);
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    auto menus = descendants<Gtk::PopoverMenu>(*row);
    ASSERT_EQ(menus.size(), 1u) << "the right click opened no menu";
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(menus.front()->gobj()),
                                                        GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                        "Row actions: Brewing tea <well>");
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);
    menus.front()->popdown();
}

TEST_F(ReaderDocumentSectionTest, TablesScrollSidewaysAndMarkEveryNestedItem) {
    const std::string url = "https://example.com/wide";
    std::string cells;
    for (const auto* word : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"})
        cells += std::string("<td>") + word + "</td>";
    harness.pages[url] = "<main><table id=wide><caption>Wide</caption><tr>" + cells +
                         "<td>Ten <table id=inner><tr><td>Inner</td></tr></table></td></tr></table></main>";
    show(url);
    const auto items = section()->items();
    ASSERT_TRUE(!items.empty() && items.back().id() == blockID("wide"));
    auto* content = section(items.back());
    present(*content, 700);
    saveScreenshot(window, "content-section-wide-table");

    // The report keeps its width; the grid of ten columns, each at least as wide as its frame and labels, scrolls
    // inside it.
    EXPECT_LE(window.get_width(), 700);
    // The last cell, hidden to the right, comes in a frame after the first: the inner table in it is not there yet,
    // and is soon.
    EXPECT_EQ(descendants<SidewaysScroller>(*content).size(), 1u);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return descendants<SidewaysScroller>(*content).size() == 2; }));
    auto scrollers = descendants<SidewaysScroller>(*content);
    ASSERT_EQ(scrollers.size(), 2u);
    auto outer = scrollers.front()->adjustment();
    EXPECT_LT(outer->get_page_size(), outer->get_upper());

    // Every item inside the table carries its id: the caption (under the table's own id), each cell, the inner
    // table and its cell; each is found in the widget that shows it.
    const auto& all = *harness.model->renderCache()->items(true, "", false);
    std::vector<std::string> expected;
    for (const auto& item : all) {
        // Of all items, the top-level ones (the main element and the table itself) have report rows instead, and
        // rows are drawn as lines of the grid.
        const auto* part = item.asBlock();
        if (part && std::holds_alternative<ContentBlock::Kind::TableRow>(part->block().kind.value)) continue;
        if (std::find_if(items.begin(), items.end(), [&](const auto& top) { return top.id() == item.id(); }) ==
            items.end()) {
            expected.push_back(item.id());
        }
    }
    ASSERT_FALSE(expected.empty());
    for (const auto& id : expected) {
        auto* anchor = content->nestedAnchors().find(id);
        ASSERT_NE(anchor, nullptr) << id;
        EXPECT_TRUE(anchor->is_ancestor(*content)) << id;
    }
    EXPECT_EQ(content->nestedAnchors().find("no-such-item"), nullptr);
}

// A long table builds the lines of its grid in view, and the others as they come into view, each cell in its place.
TEST_F(ReaderDocumentSectionTest, ALongTableBuildsItsRowsAsTheyComeIntoViewEachCellInItsPlace) {
    const std::string url = "https://example.com/long-table";
    constexpr int kRows = 40;
    std::string html = "<main><table id=long>";
    for (int row = 0; row < kRows; ++row) {
        html += "<tr><td>Date " + std::to_string(row) + "</td><td>Team <a href=\"/team/" + std::to_string(row) +
                "\">number " + std::to_string(row) + "</a> played well and the crowd stayed late</td></tr>";
    }
    harness.pages[url] = html + "</table></main>";
    show(url);
    const auto items = section()->items();
    ASSERT_TRUE(!items.empty() && items.back().id() == blockID("long"));
    const auto cellCount = [](Gtk::Widget& root) {
        std::size_t count = 0;
        for (auto* widget : descendants<Gtk::Widget>(root)) count += widget->has_css_class("quiverleaf-content-cell");
        return count;
    };

    auto* content = section(items.back());
    // Not shown, it builds nothing.
    ASSERT_TRUE(testing::waitUntilIdle());
    EXPECT_EQ(cellCount(*content), 0u);

    auto* scroller = presentScrolled(*content, 900, 300);
    ASSERT_TRUE(testing::waitUntilSettled(window));
    const auto inView = cellCount(*content);
    EXPECT_GT(inView, 0u);
    EXPECT_LT(inView, 2u * kRows);
    EXPECT_EQ(labelContaining(*content, "Date " + std::to_string(kRows - 1)), nullptr);

    ASSERT_TRUE(testing::runMainLoopUntil([&] {
        const auto adjustment = scroller->get_vadjustment();
        adjustment->set_value(adjustment->get_upper());
        return labelContaining(*content, "Date " + std::to_string(kRows - 1)) != nullptr;
    }));
    ASSERT_TRUE(waitUntilDrawn(window));
    // The last lines in the grid's columns, in order.
    auto* last = labelContaining(*content, "Date " + std::to_string(kRows - 1));
    auto* before = labelContaining(*content, "Date " + std::to_string(kRows - 2));
    auto* team = labelContaining(*content, "number " + std::to_string(kRows - 1));
    ASSERT_TRUE(last && before && team);
    graphene_rect_t lastBounds, beforeBounds, teamBounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(last->gobj()), GTK_WIDGET(content->gobj()), &lastBounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(before->gobj()), GTK_WIDGET(content->gobj()), &beforeBounds));
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(team->gobj()), GTK_WIDGET(content->gobj()), &teamBounds));
    EXPECT_GT(lastBounds.origin.y, beforeBounds.origin.y + beforeBounds.size.height);
    EXPECT_DOUBLE_EQ(lastBounds.origin.x, beforeBounds.origin.x);
    EXPECT_DOUBLE_EQ(teamBounds.origin.y, lastBounds.origin.y);
    // The team's column beside the date's, at the same place in every line.
    auto* teamBefore = labelContaining(*content, "number " + std::to_string(kRows - 2));
    ASSERT_TRUE(teamBefore);
    graphene_rect_t teamBeforeBounds;
    ASSERT_TRUE(
        gtk_widget_compute_bounds(GTK_WIDGET(teamBefore->gobj()), GTK_WIDGET(content->gobj()), &teamBeforeBounds));
    EXPECT_GT(teamBounds.origin.x, lastBounds.origin.x + lastBounds.size.width);
    EXPECT_DOUBLE_EQ(teamBounds.origin.x, teamBeforeBounds.origin.x);
}

// A table of thousands of lines is held once: the view draws the very table it is given to keep, and a nested
// table, which its cell's item holds, a copy of its own.
TEST_F(ReaderDocumentSectionTest, ATableViewKeepsTheTableItIsGivenRatherThanACopy) {
    const std::string url = "https://example.com/kept-table";
    harness.pages[url] =
        "<main><table id=outer><tr><td>Outer</td><td><table id=inner><tr><td>Inner</td></tr></table></td></tr>"
        "</table></main>";
    show(url);
    const auto items = section()->items();
    ASSERT_FALSE(items.empty());
    const ContentRowContext context(*harness.model->snapshot(), harness.model->parsedDocument(),
                                    harness.model->renderCache().get(), false, "", preferences.textSize(), true);
    auto kept = std::make_shared<ContentItemView>(ContentRows::item(items.back(), context, false));
    const auto* outer = std::get_if<ContentTable>(&kept->body);
    ASSERT_NE(outer, nullptr);
    ReaderModelImageCards imageCards(*harness.model);
    const ContentRowEnvironment environment{*harness.model, imageCards, viewer,
                                            *harness.model->snapshot()};
    auto* view = dynamic_cast<ContentTableView*>(ContentRowViews::item(kept, environment));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(&view->table(), outer);
    auto* copied = dynamic_cast<ContentTableView*>(ContentRowViews::item(*kept, environment));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(&copied->table(), outer);
    EXPECT_EQ(copied->table(), *outer);
    g_object_ref_sink(view->gobj());
    g_object_ref_sink(copied->gobj());
    g_object_unref(view->gobj());
    g_object_unref(copied->gobj());
}

TEST_F(ReaderDocumentSectionTest, ACellOfAFewLongParagraphsBuildsThemAsTheyComeIntoView) {
    const std::string url = "https://example.com/long-cell";
    std::string filler;
    while (filler.size() < 3000) filler += "the river turned north one winter and never came back ";
    harness.pages[url] = "<main><table id=cell><tr><td><p>First " + filler + "</p><p>Second " + filler +
                         "</p><p>Third " + filler + "to the sea at last</p></td></tr></table></main>";
    show(url);
    const auto items = section()->items();
    ASSERT_TRUE(!items.empty() && items.back().id() == blockID("cell"));
    auto* content = section(items.back());
    auto* scroller = presentScrolled(*content, 900, 300);
    ASSERT_TRUE(testing::waitUntilSettled(window));
    // Three paragraphs of a few thousand points each: the one at the cell's end is far below the view.
    EXPECT_NE(labelContaining(*content, "First"), nullptr);
    EXPECT_EQ(labelContaining(*content, "Third"), nullptr);

    ASSERT_TRUE(testing::runMainLoopUntil([&] {
        const auto adjustment = scroller->get_vadjustment();
        adjustment->set_value(adjustment->get_upper());
        return labelContaining(*content, "to the sea at last") != nullptr;
    }));
}

// A table of ten thousand lines in a window of a few: the cells built are those of the lines shown and their
// margin, at the top and again at the end, not the table's; its size is said all the same.
TEST_F(ReaderDocumentSectionTest, ALongTableBuildsTheCellsOfTheLinesItShowsNotOfTheWholeTable) {
    const std::string url = "https://example.com/long-table";
    constexpr int kLines = 10'000;
    std::string html = "<main><table id=long>";
    for (int line = 0; line < kLines; ++line) {
        const auto n = std::to_string(line);
        html += "<tr><td><a href=/r" + n + ">Row " + n + "</a></td><td>Text " + n + "</td><td>" +
                std::to_string(line * 7) + "</td></tr>";
    }
    harness.pages[url] = html + "</table></main>";
    show(url);
    const auto items = section()->items();
    ASSERT_TRUE(!items.empty() && items.back().id() == blockID("long"));
    auto* content = section(items.back());
    auto* scroller = presentScrolled(*content, 900, 300);
    ASSERT_TRUE(testing::waitUntilSettled(window));
    const auto views = descendants<ContentTableView>(*content);
    ASSERT_EQ(views.size(), 1u);
    const auto& lines = *views.front()->table().lines;
    EXPECT_EQ(Accessibility::nameOf(*views.front()->get_first_child()), "Table, 10000 rows, 3 columns");
    // A few lines of about 40 points show, with a margin of a few views around them: three cells each.
    const auto atTop = lines.cellsBuilt();
    EXPECT_GT(atTop, 0u);
    EXPECT_LT(atTop, 3u * 200u);

    ASSERT_TRUE(testing::runMainLoopUntil([&] {
        const auto adjustment = scroller->get_vadjustment();
        adjustment->set_value(adjustment->get_upper());
        return labelContaining(*content, "Row 9999") != nullptr;
    }));
    EXPECT_LT(lines.cellsBuilt(), atTop + 3u * 200u);
    // A cell's link reads as a link, its neighbours' text as text.
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(labelContaining(*content, "Row 9999")->gobj())),
              GTK_ACCESSIBLE_ROLE_LINK);
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(labelContaining(*content, "Text 9999")->gobj())),
              GTK_ACCESSIBLE_ROLE_LABEL);
}

// Paints a stretch of the stack below the caller with a pattern, runs the work, and tells how far down the work
// wrote into it.
constexpr std::size_t kPaintedStack = 6 * 1024 * 1024;
constexpr unsigned char kPattern = 0x5A;

[[gnu::noinline]] void paintStack() {
    [[maybe_unused]] volatile unsigned char area[kPaintedStack];
    for (std::size_t index = 0; index < kPaintedStack; ++index) area[index] = kPattern;
}

// Reading what earlier calls left behind is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
[[gnu::noinline]] std::size_t untouchedStack() {
    volatile unsigned char area[kPaintedStack];
    std::size_t untouched = 0;
    while (untouched < kPaintedStack && area[untouched] == kPattern) ++untouched;
    return untouched;
}
#pragma GCC diagnostic pop

TEST_F(ReaderDocumentSectionTest, TablesNestedToTheParserDepthLimitAreDrawnWithinAFewMegabytesOfStack) {
    const std::string url = "https://example.com/deep";
    std::string html = "<main>";
    // As deep as the parser goes: html, body and main, then a table, its implied body, a row and a cell per level.
    for (int level = 0; level < (512 - 3) / 4; ++level) html += "<table><tr><td>Level " + std::to_string(level) + " ";
    harness.pages[url] = html + "</main>";
    show(url);
    const auto items = section()->items();
    ASSERT_FALSE(items.empty());

    paintStack();
    auto* content = section(items.back());
    auto* scroller = presentScrolled(*content, 900, 700);
    ASSERT_TRUE(waitUntilDrawn(window, std::chrono::seconds(60)));
    // Levels are built as they come into view: down through them until the deepest is there, every level around
    // it with it.
    const auto scrollers = [&] { return descendants<SidewaysScroller>(*content).size(); };
    const auto adjustment = scroller->get_vadjustment();
    while (scrollers() < std::size_t{(512 - 3) / 4} &&
           adjustment->get_value() + adjustment->get_page_size() < adjustment->get_upper()) {
        adjustment->set_value(adjustment->get_value() + adjustment->get_page_size() / 2);
        ASSERT_TRUE(waitUntilDrawn(window));
    }
    EXPECT_EQ(scrollers(), std::size_t{(512 - 3) / 4});
    ASSERT_TRUE(waitUntilDrawn(window, std::chrono::seconds(60)));
    const std::size_t used = kPaintedStack - untouchedStack();
    saveScreenshot(window, "content-section-deepest-table");
    RecordProperty("stackBytes", static_cast<int>(used));
    // The main thread has 8 MiB; the deepest table leaves most of it free.
    EXPECT_LT(used, std::size_t{4} * 1024 * 1024);
}

}  // namespace ReaderDocumentSectionTests
}  // namespace quiverleaf
