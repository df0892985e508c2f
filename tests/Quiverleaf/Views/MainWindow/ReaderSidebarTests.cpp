/*
 * Drives the sidebar from both ends: a test either changes the model's viewport selection or the
 * bookmark store and reads the rows, or works a row and reads the model back. One test checks the
 * plain row content without a widget. The others share a fixture in which a harness model, with
 * JavaScript off, and bookmarks kept over in-memory settings feed one sidebar in a presented
 * window. These wait until the window is drawn before they look at rows, because presenting a
 * window only asks for it and the main loop does the rest.
 */
#include "Quiverleaf/Views/MainWindow/ReaderSidebar.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Reader/ReaderSidebarContent.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"

namespace quiverleaf::testing {
namespace ReaderSidebarTests {

using namespace std::chrono_literals;

class ReaderSidebarTest : public ::testing::Test {
protected:
    ReaderSidebarTest() : bookmarks(settings) {
        sidebar = std::make_unique<ReaderSidebar>(*harness.model, bookmarks, harness.model->viewportSelection());
        window.set_default_size(200, 600);
        window.set_child(*sidebar);
        window.present();
    }
    // The sidebar belongs to the fixture's unique_ptr, so it is taken out of the window before the
    // window is destroyed. GTK holds its own reference to a toplevel until destroy is called.
    ~ReaderSidebarTest() override {
        window.unset_child();
        window.destroy();
    }

    // The title reaches the store through the page's markup and the address beside it, so two
    // bookmarks can share a title and differ by URL. The title is pasted in unescaped and must
    // hold no markup characters.
    void bookmark(const std::string& url, const std::string& title) {
        bookmarks.toggle(analysedSnapshot("<title>" + title + "</title><p>Text</p>", url));
    }
    // The list returns null past its last row, so the index must be that of an existing bookmark.
    Gtk::ListBoxRow& bookmarkRow(int index) { return *sidebar->bookmarkList().get_row_at_index(index); }

    // The order of these members matters. The bookmark store is built over the settings, and the
    // sidebar, declared last, is destroyed first, while the model, the bookmarks and the window it
    // was given still exist.
    ReaderModelHarness harness{JavaScript::off};
    MemorySettingsStore settings;
    BookmarkStore bookmarks;
    Gtk::Window window;
    std::unique_ptr<ReaderSidebar> sidebar;
};

// Each case pairs the pane in view with the full list of rows expected to be selected, so a second
// selected row fails as surely as a missing one. No pane in view must give an empty list.
TEST(ReaderSidebarContent, OnlyThePaneInViewIsSelected) {
    const std::vector<std::pair<std::optional<ReaderPane>, std::vector<ReaderPane>>> cases = {
        {std::nullopt, {}},
        {ReaderPane::overview, {ReaderPane::overview}},
        {ReaderPane::schema, {ReaderPane::schema}},
        {ReaderPane::improvements, {ReaderPane::improvements}},
    };
    for (const auto& [inView, expected] : cases) {
        const auto content = readerSidebarContent(inView, {});
        // The number of rows does not depend on the selection. Going on with fewer than eight
        // would also make the fixed indices 1 and 7 below reach past the end.
        ASSERT_EQ(content.panes.size(), 8u);
        std::vector<ReaderPane> selected;
        for (const auto& row : content.panes) {
            if (row.selected) selected.push_back(row.pane);
        }
        EXPECT_EQ(selected, expected) << (inView ? rawValue(*inView) : "none");
    }
    const auto content = readerSidebarContent(std::nullopt, {});
    EXPECT_EQ(content.panes[1].title, "Website Content");
    EXPECT_EQ(content.panes[7].symbol, "wand.and.stars");
}

TEST_F(ReaderSidebarTest, HighlightFollowsTheViewportSelection) {
    ASSERT_TRUE(waitUntilDrawn(window));
    EXPECT_EQ(sidebar->highlightedPaneRows(), std::vector<int>{0});  // a new window shows the overview
    auto& viewport = harness.model->viewportSelection();
    viewport.setPane(ReaderPane::links);
    EXPECT_EQ(sidebar->highlightedPaneRows(), std::vector<int>{3});
    // No pane in view is a state of its own: the highlight goes away and does not fall back to the
    // overview.
    viewport.setPane(std::nullopt);
    EXPECT_TRUE(sidebar->highlightedPaneRows().empty());
}

TEST_F(ReaderSidebarTest, ChoosingAPaneSelectsItAlsoBeforeAnyPageAndFromLiveMode) {
    ASSERT_TRUE(waitUntilDrawn(window));
    // Emits the signal that the row's own Enter binding raises, so no key press or window focus is
    // needed. Row 5 is the schema pane, and no page has been loaded yet.
    g_signal_emit_by_name(sidebar->paneList().get_row_at_index(5)->gobj(), "activate");
    EXPECT_EQ(harness.model->pane(), ReaderPane::schema);
    EXPECT_EQ(sidebar->highlightedPaneRows(), std::vector<int>{5});

    harness.visit("https://example.com/page");
    harness.model->setBrowserMode(BrowserMode::live);
    // Row 2 is chosen while the window is in live mode, so the choice has to switch the mode back
    // as well as move the highlight.
    g_signal_emit_by_name(sidebar->paneList().get_row_at_index(2)->gobj(), "activate");
    EXPECT_EQ(harness.model->browserMode(), BrowserMode::reader);
    EXPECT_EQ(sidebar->highlightedPaneRows(), std::vector<int>{2});
}

// A screen reader meets the panes as one list: Tab stops once, on the pane in view, which alone reads as selected.
TEST_F(ReaderSidebarTest, ThePaneListIsOneTabStopOnThePaneInView) {
    bookmark("https://example.com/a", "Saved page");
    ASSERT_TRUE(waitUntilDrawn(window));
    auto& panes = sidebar->paneList();
    // Counts only focus on the row itself, not on a widget inside it, and gives -1 when the focus
    // is elsewhere. The loop ends at the null returned past the last row.
    const auto focusedPane = [&]() -> int {
        auto* focus = window.get_focus();
        for (int index = 0; auto* row = panes.get_row_at_index(index); ++index) {
            if (focus == row) return index;
        }
        return -1;
    };
    // Asks the accessible state, not the highlight, since this is what a screen reader is told.
    // The GTK check returns null when the state matches and otherwise an allocated description,
    // which the caller frees; g_free accepts null too.
    const auto readSelected = [&] {
        std::vector<int> rows;
        for (int index = 0; auto* row = panes.get_row_at_index(index); ++index) {
            char* mismatch =
                gtk_test_accessible_check_state(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, TRUE);
            if (!mismatch) rows.push_back(index);
            g_free(mismatch);
        }
        return rows;
    };
    // A new window shows the overview, from before the list was in a window.
    EXPECT_EQ(readSelected(), std::vector<int>{0});
    harness.model->viewportSelection().setPane(ReaderPane::links);
    EXPECT_EQ(readSelected(), std::vector<int>{3});

    // Coming in from before the list.
    window.unset_focus();
    ASSERT_TRUE(window.child_focus(Gtk::DirectionType::TAB_FORWARD));
    EXPECT_EQ(focusedPane(), 3);
    // Down, as its key binding moves the list's cursor.
    g_signal_emit_by_name(panes.gobj(), "move-cursor", GTK_MOVEMENT_DISPLAY_LINES, 1, FALSE, FALSE);
    // The cursor has left row 3 for row 4, but the pane in view is still the links pane. That
    // difference is what the way back by Tab is measured against below.
    EXPECT_EQ(focusedPane(), 4);
    // From any row the next Tab goes on past the list, and back comes to the pane in view.
    ASSERT_TRUE(window.child_focus(Gtk::DirectionType::TAB_FORWARD));
    EXPECT_EQ(window.get_focus(), &bookmarkRow(0));
    ASSERT_TRUE(window.child_focus(Gtk::DirectionType::TAB_BACKWARD));
    EXPECT_EQ(focusedPane(), 3);
}

// Enter on a pane moves the report while the focus stays in the list: what the report shows now is said there.
TEST_F(ReaderSidebarTest, EnterOnAPaneSaysThePaneTheReportNowShows) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    ASSERT_TRUE(waitUntilDrawn(window));
    // Key presses go to the window that has the keyboard, so it must be active before a row takes
    // the focus and Return is sent.
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    auto* row = sidebar->paneList().get_row_at_index(2);
    ASSERT_TRUE(row->grab_focus());
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Return}));
    EXPECT_EQ(harness.model->pane(), ReaderPane::outline);
    EXPECT_EQ(window.get_focus(), row);
    // The description may arrive some turns of the main loop after the pane has changed, so it is
    // waited for, not read once.
    EXPECT_TRUE(runMainLoopUntil([&] { return Accessibility::descriptionOf(*row) == "Showing Outline"; }))
        << "'" << Accessibility::descriptionOf(*row) << "'";
}

TEST_F(ReaderSidebarTest, BookmarksSectionComesAndGoesWithTheSavedPages) {
    ASSERT_TRUE(waitUntilDrawn(window));
    EXPECT_FALSE(sidebar->bookmarkSection().get_visible());

    bookmark("https://example.com/a", "Same title");
    bookmark("https://example.com/b", "Same title");
    ASSERT_TRUE(sidebar->bookmarkSection().get_visible());
    ASSERT_NE(sidebar->bookmarkList().get_row_at_index(1), nullptr);
    // A null third row shows that the list ends after the two bookmarks.
    EXPECT_EQ(sidebar->bookmarkList().get_row_at_index(2), nullptr);
    EXPECT_EQ(bookmarkRow(1).get_tooltip_text(), "https://example.com/b");
    ASSERT_TRUE(waitUntilSettled(window));
    saveScreenshot(window, "sidebar-with-bookmarks");

    // Choosing a bookmark inspects its address, whatever the address field holds.
    harness.model->setAddress("https://example.org/elsewhere");
    g_signal_emit_by_name(bookmarkRow(1).gobj(), "activate");
    harness.settle();
    ASSERT_FALSE(harness.inspected.empty());
    EXPECT_EQ(harness.inspected.back(), "https://example.com/b");

    // The context menu removes the row's own bookmark, told apart from its namesake by its id.
    auto& menu = sidebar->openBookmarkMenu(0);
    auto* remove = dynamic_cast<Gtk::Button*>(menu.get_child());
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->get_label(), "Remove Bookmark");
    g_signal_emit_by_name(remove->gobj(), "clicked");
    // The removal is waited for through the store. Afterwards the remaining bookmark has moved up
    // from row 1 to row 0, which the tooltip confirms, as the titles are the same.
    ASSERT_TRUE(runMainLoopUntil([&] { return bookmarks.bookmarks().size() == 1; }));
    EXPECT_EQ(bookmarks.bookmarks()[0].url, "https://example.com/b");
    EXPECT_EQ(bookmarkRow(0).get_tooltip_text(), "https://example.com/b");

    // Removing the last bookmark must hide the whole section at once, without a turn of the main
    // loop.
    bookmarks.remove(bookmarks.bookmarks()[0].id);
    EXPECT_FALSE(sidebar->bookmarkSection().get_visible());
}

}  // namespace ReaderSidebarTests
} // namespace quiverleaf::testing
