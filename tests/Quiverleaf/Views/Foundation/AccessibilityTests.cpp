// What assistive technologies are told beyond what the toolkit works out itself.
#include <map>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <giomm/menu.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Foundation/Announcer.h"
#include "Quiverleaf/Views/Foundation/ViewScheduler.h"

namespace quiverleaf::testing {

using namespace std::chrono_literals;
namespace AccessibilityTests {

GtkWidget* popoverMenuWithin(GtkWidget* widget) {
    auto* menu = findFirst<Gtk::PopoverMenu>(*Glib::wrap(widget));
    return menu ? GTK_WIDGET(menu->gobj()) : nullptr;
}

// The menu of Copy and Select All that a text field or a selectable text opens by itself (Shift+F10, the menu key)
// reads the name of what it acts on, not the toolkit's type names.
TEST(AccessibilityTest, TheToolkitsOwnTextMenuReadsTheNameOfItsText) {
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Entry address;
    Accessibility::setName(address, "Website URL");
    Gtk::Label finding("Confirm indexing intent");
    finding.set_selectable(true);
    box.append(address);
    box.append(finding);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));

    const struct {
        const char* name;
        GtkWidget* opener;  // the widget whose own menu opens
        const char* read;
    } cases[] = {
        {"a text field", gtk_widget_get_first_child(GTK_WIDGET(address.gobj())), "Website URL"},
        {"a selectable label", GTK_WIDGET(finding.gobj()), "Confirm indexing intent"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_TRUE(gtk_widget_grab_focus(testCase.opener));
        ASSERT_TRUE(gtk_widget_activate_action(testCase.opener, "menu.popup", nullptr));
        GtkWidget* menu = nullptr;
        ASSERT_TRUE(runMainLoopUntil([&] {
            menu = popoverMenuWithin(testCase.opener);
            return menu && gtk_widget_get_mapped(menu);
        }));
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(menu), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                            testCase.read);
        EXPECT_EQ(mismatch, nullptr) << mismatch;
        g_free(mismatch);
        gtk_popover_popdown(GTK_POPOVER(menu));
    }
    window.close();
}

// A screen reader says news only as a change of the focused control's description: the same news told again to a
// control (a second reload) must still change it, whatever news other windows told in between.
// The one description a widget has carries its hint and place, or, while it tells news, the news alone.
TEST(AccessibilityTest, TheDescriptionIsTheHintAndPlaceOrTheNewsAlone) {
    const struct {
        const char* name;
        Accessibility::DescriptionParts parts;
        const char* description;
    } cases[] = {
        {"nothing", {}, ""},
        {"a hint", {"Opens in the browser", "", std::nullopt}, "Opens in the browser"},
        {"a place", {"", "Row 3 of 850", std::nullopt}, "Row 3 of 850"},
        {"both", {"Heading level 2", "Row 3 of 850", std::nullopt}, "Heading level 2. Row 3 of 850"},
        {"news", {"Heading level 2", "Row 3 of 850", "Report ready: Tomatoes"}, "Report ready: Tomatoes"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(Accessibility::composedDescription(testCase.parts), testCase.description) << testCase.name;
    }
}

TEST(AccessibilityTest, NewsToldAgainChangesWhatTheControlSays) {
    Gtk::Window first;
    Gtk::Window second;
    Gtk::Button firstControl("Row one");
    Gtk::Button secondControl("Row two");
    first.set_child(firstControl);
    second.set_child(secondControl);
    for (auto* window : {&first, &second}) window->present();
    ASSERT_TRUE(waitUntilDrawn(first));
    ASSERT_TRUE(waitUntilDrawn(second));
    first.set_focus(firstControl);
    second.set_focus(secondControl);

    const std::string news = "Report ready: Tomatoes";
    const struct {
        const char* name;
        Gtk::Window* window;
        Gtk::Button* control;
    } tellings[] = {
        {"first window", &first, &firstControl},
        {"first window again", &first, &firstControl},
        {"second window", &second, &secondControl},
        {"first window after the second", &first, &firstControl},
        {"second window again", &second, &secondControl},
    };
    std::map<Gtk::Widget*, std::string> said;
    for (const auto& telling : tellings) {
        SCOPED_TRACE(telling.name);
        Accessibility::announce(*telling.window, news);
        const auto now = Accessibility::descriptionOf(*telling.control);
        EXPECT_EQ(now.find(news), 0u) << now;
        if (said.contains(telling.control)) {
            EXPECT_NE(now, said[telling.control]);
        }
        said[telling.control] = now;
    }
    first.close();
    second.close();
}

// A screen reader reads a control the focus has just come to with its description as it is a moment later: news
// told to it at once was heard with the control and again as news. It is told once the control has been read.
TEST(AccessibilityTest, NewsForAControlTheFocusHasJustComeToWaitsUntilItHasBeenRead) {
    ManualScheduler clock;
    ViewSchedulerInUse inUse(clock);
    using Accessibility::Announcer;
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button left("Row one");
    Gtk::Button arrived("Row two");
    box.append(left);
    box.append(arrived);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    window.set_focus(left);
    Accessibility::announce(window, "Earlier news");
    EXPECT_EQ(Accessibility::descriptionOf(left), "Earlier news") << "the focus came before anyone listened";
    clock.advance(Announcer::kReadingTheFocus);

    // The focus is told with the next frame, however long it takes to build (a page's report arriving): the reader
    // hears it only then, and reads it for a moment.
    for (const auto frameBuiltFor : {0ms, 700ms}) {
        SCOPED_TRACE(::testing::PrintToString(frameBuiltFor.count()) + " ms building the frame");
        auto& from = window.get_focus() == &arrived ? arrived : left;
        auto& to = &from == &arrived ? left : arrived;
        window.set_focus(to);
        clock.advance(frameBuiltFor);
        Accessibility::announce(window, "Report ready: Tomatoes");
        EXPECT_EQ(Accessibility::descriptionOf(to).find("Report ready"), std::string::npos)
            << "told as the focus came";
        ASSERT_TRUE(waitUntilDrawn(window));
        clock.advance(Announcer::kReadingTheFocus - 1ms);
        EXPECT_EQ(Accessibility::descriptionOf(to).find("Report ready"), std::string::npos)
            << "told before the reader read the focus";
        clock.advance(1ms);
        EXPECT_TRUE(Accessibility::descriptionOf(to).starts_with("Report ready: Tomatoes"))
            << Accessibility::descriptionOf(to);
    }

    // A window that draws no frame tells its focus by the longest frame's time.
    window.set_focus(window.get_focus() == &arrived ? left : arrived);
    auto& undrawn = *window.get_focus();
    Accessibility::announce(window, "Report ready: Otters");
    clock.advance(Announcer::kLongestFrame - 1ms);
    EXPECT_EQ(Accessibility::descriptionOf(undrawn).find("Report ready: Otters"), std::string::npos);
    clock.advance(1ms);
    EXPECT_TRUE(Accessibility::descriptionOf(undrawn).starts_with("Report ready: Otters"))
        << Accessibility::descriptionOf(undrawn);
    window.close();
}

// News told to the control the focus is coming to (a row a step Back returns to) is its description before the focus
// comes: a screen reader reads it once, with the control, however late it reads the focus. It ends as the focus
// moves on.
TEST(AccessibilityTest, NewsToldWithTheComingFocusIsThereBeforeTheFocus) {
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button left("Row one");
    Gtk::Button returnedTo("Row two");
    box.append(left);
    box.append(returnedTo);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    window.set_focus(left);

    Accessibility::tellAsTheFocusComes(returnedTo, "Report ready: Tomatoes");
    EXPECT_EQ(Accessibility::descriptionOf(returnedTo), "Report ready: Tomatoes");
    window.set_focus(returnedTo);
    EXPECT_EQ(Accessibility::descriptionOf(returnedTo), "Report ready: Tomatoes") << "the coming focus ended it";
    window.set_focus(left);
    EXPECT_EQ(Accessibility::descriptionOf(returnedTo), "");
    window.close();
}

// A screen reader reads a text's focus without its description, so news told to a text the focus is coming to (the
// counts of a section, renewed by a reload) is told as news once its focus has been read, never before the focus.
TEST(AccessibilityTest, NewsForATextTheFocusIsComingToIsToldAfterTheFocus) {
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button left("Row one");
    Gtk::Box returnedTo(Gtk::Orientation::HORIZONTAL);
    Gtk::Label counts("66 internal links. 1 external link.");
    returnedTo.append(counts);
    Accessibility::makeReadingStop(returnedTo, counts.get_text());
    box.append(left);
    box.append(returnedTo);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    window.set_focus(left);

    Accessibility::tellAsTheFocusComes(returnedTo, "Report ready: Tomatoes");
    EXPECT_EQ(Accessibility::descriptionOf(returnedTo), "") << "told before the focus, with a text never read";
    window.set_focus(returnedTo);
    ASSERT_EQ(window.get_focus(), &returnedTo);
    EXPECT_EQ(Accessibility::descriptionOf(returnedTo), "") << "told as the focus came, read with it or not at all";
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return Accessibility::descriptionOf(returnedTo) == "Report ready: Tomatoes"; }, 3s))
        << Accessibility::descriptionOf(returnedTo);
    window.close();
}

// News a text told as the focus came waits for the focus to be read; if the text leaves the window meanwhile (a page
// left at once), its news is stale: the focus it left for keeps its own news.
TEST(AccessibilityTest, NewsOfATextThatLeftTheWindowIsNotToldToTheFocusAfterIt) {
    ManualScheduler clock;
    ViewSchedulerInUse inUse(clock);
    using Accessibility::Announcer;
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button elsewhere("Address");
    Gtk::Box left(Gtk::Orientation::HORIZONTAL);
    Gtk::Box returnedTo(Gtk::Orientation::HORIZONTAL);
    Gtk::Label voles("A paragraph about voles.");
    Gtk::Label otters("A paragraph about otters.");
    left.append(voles);
    returnedTo.append(otters);
    Accessibility::makeReadingStop(left, voles.get_text());
    Accessibility::makeReadingStop(returnedTo, otters.get_text());
    box.append(elsewhere);
    box.append(left);
    box.append(returnedTo);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    window.set_focus(elsewhere);
    clock.advance(Announcer::kLongestFrame);

    Accessibility::tellAsTheFocusComes(left, "Report ready: Voles");
    window.set_focus(left);
    ASSERT_TRUE(waitUntilIdle());
    clock.advance(Announcer::kReadingTheFocus / 5);
    box.remove(left);
    Accessibility::tellAsTheFocusComes(returnedTo, "Report ready: Otters");
    window.set_focus(returnedTo);
    ASSERT_EQ(window.get_focus(), &returnedTo);
    ASSERT_TRUE(waitUntilIdle());
    // Long enough for every news waiting to have been told.
    clock.advance(2 * Announcer::kLongestFrame);
    EXPECT_TRUE(Accessibility::descriptionOf(returnedTo).starts_with("Report ready: Otters"))
        << Accessibility::descriptionOf(returnedTo);
    window.close();
}

// A tooltip is read as the description after the name: not when it says the name again, kept when it says more.
// The name is the one given to an icon button, or the text a selectable value label shows.
TEST(AccessibilityTest, ATooltipThatRepeatsTheNameIsNotReadAgain) {
    const struct {
        bool label;
        const char* name;
        const char* tooltip;
        const char* description;
    } cases[] = {
        {false, "Inspect URL", "Inspect URL", ""},
        {false, "Toggle bookmark", "Toggle bookmark (Ctrl+D)", "Toggle bookmark (Ctrl+D)"},
        {true, "https://example.com/lakes.html", "https://example.com/lakes.html", ""},
        {true, "512 km²", "Total area of the lakes", "Total area of the lakes"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.tooltip);
        Gtk::Window window;
        Gtk::Button button;
        Gtk::Label label(testCase.name);
        Gtk::Widget& widget = testCase.label ? static_cast<Gtk::Widget&>(label) : button;
        label.set_selectable(true);
        button.set_icon_name("starred-symbolic");
        widget.set_tooltip_text(testCase.tooltip);
        if (!testCase.label) Accessibility::setName(button, testCase.name);
        window.set_child(widget);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()),
                                                            GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, testCase.description);
        EXPECT_EQ(mismatch, nullptr) << mismatch;
        g_free(mismatch);
        window.close();
    }
}

// The pages GTK keeps inside the widget, at any depth.
std::vector<GtkStackPage*> stackPagesWithin(GtkWidget* widget) {
    std::vector<GtkStackPage*> pages;
    for (auto* stack : descendants<Gtk::Stack>(*Glib::wrap(widget))) {
        for (auto* page = stack->get_first_child(); page; page = page->get_next_sibling())
            pages.push_back(gtk_stack_get_page(stack->gobj(), page->gobj()));
    }
    return pages;
}

// A menu says its name once: the page GTK shows its items on says nothing of its own, or a screen reader entering
// the menu reads its name again as that page's ("Row actions: Tomatoes menu", "Row actions: Tomatoes panel"). A
// submenu's page reads the item that opens it.
TEST(AccessibilityTest, AMenuSaysItsNameOnce) {
    auto model = Gio::Menu::create();
    model->append("Inspect source evidence", "row.inspect");
    auto submenu = Gio::Menu::create();
    submenu->append("Copy Markdown", "row.copy");
    model->append_submenu("Export", submenu);
    Gtk::PopoverMenu menu(model);
    Accessibility::nameMenu(menu, "Row actions: Tomatoes");
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(menu.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                        "Row actions: Tomatoes");
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);
    const auto pages = stackPagesWithin(GTK_WIDGET(menu.gobj()));
    ASSERT_EQ(pages.size(), 2u);
    for (auto* page : pages) {
        const std::string pageName = gtk_stack_page_get_name(page);
        SCOPED_TRACE(pageName);
        char* pageMismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                                pageName == "main" ? "" : pageName.c_str());
        EXPECT_EQ(pageMismatch, nullptr) << pageMismatch;
        g_free(pageMismatch);
    }
}

// A row's menu of the given entries, opened from a button in a window of its own.
struct RowMenuInAWindow {
    Gtk::Window window;
    Gtk::Button opener{"Row"};
    Glib::RefPtr<Gio::Menu> model = Gio::Menu::create();
    Gtk::PopoverMenu menu;

    explicit RowMenuInAWindow(const std::vector<std::string>& titles) {
        window.set_child(opener);
        auto actions = Gio::SimpleActionGroup::create();
        for (std::size_t index = 0; index < titles.size(); ++index) {
            actions->add_action("entry" + std::to_string(index));
            model->append(titles[index], "row.entry" + std::to_string(index));
        }
        window.insert_action_group("row", actions);
        menu.set_menu_model(model);
        menu.set_parent(opener);
        Accessibility::nameMenu(menu, "Row actions: Row");
    }
    ~RowMenuInAWindow() { menu.unparent(); }

    // Shows the window in front and opens the menu.
    bool open() {
        window.present();
        if (!waitUntilDrawn(window)) return false;
        focusWindowSurface(window.gobj());
        if (!runMainLoopUntil([&] { return window.is_active(); })) return false;
        menu.popup();
        return true;
    }
};

// Up and Down go round a menu's entries, however few: past the last, GTK would take the focus out of every entry
// while the menu stays open, and the keys after it would reach the window behind.
TEST(AccessibilityTest, ArrowKeysStayAmongAMenusEntries) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    for (const auto& titles : {std::vector<std::string>{"Inspect markup"},
                                                  std::vector<std::string>{"Inspect destination", "Inspect source"}}) {
        SCOPED_TRACE(titles.size());
        RowMenuInAWindow shown(titles);
        auto& window = shown.window;
        auto& menu = shown.menu;
        ASSERT_TRUE(shown.open());
        ASSERT_TRUE(runMainLoopUntil([&] { return menu.get_mapped(); }));
        for (const auto key : {GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Up, GDK_KEY_Up}) {
            ASSERT_TRUE(pressKeysAndWait({static_cast<unsigned>(key)}));
            auto* focus = window.get_focus() ? window.get_focus()->gobj() : nullptr;
            ASSERT_NE(focus, nullptr);
            EXPECT_STREQ(G_OBJECT_TYPE_NAME(focus), "GtkModelButton") << "after key " << key;
            EXPECT_TRUE(gtk_widget_is_ancestor(focus, GTK_WIDGET(menu.gobj())));
        }
        EXPECT_TRUE(menu.get_visible());
        menu.popdown();
        window.close();
    }
}

// Down in a menu of one entry leaves the focus where it is, which a screen reader would not tell at all: the entry
// says itself again, as a move to another entry would.
TEST(AccessibilityTest, DownInAMenuOfOneEntrySaysTheEntryAgain) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    RowMenuInAWindow shown({"Inspect markup"});
    auto& window = shown.window;
    auto& menu = shown.menu;
    ASSERT_TRUE(shown.open());
    ASSERT_TRUE(runMainLoopUntil([&] { return menu.get_mapped() && window.get_focus(); }));
    auto* entry = window.get_focus();
    ASSERT_TRUE(entry->is_ancestor(menu));
    EXPECT_EQ(Accessibility::descriptionOf(*entry), "");
    for (const auto key : {GDK_KEY_Down, GDK_KEY_Up}) {
        ASSERT_TRUE(pressKeysAndWait({static_cast<unsigned>(key)}));
        EXPECT_EQ(window.get_focus(), entry);
        // Told as news once a screen reader has read the entry it came to.
        EXPECT_TRUE(runMainLoopUntil([&] { return Accessibility::descriptionOf(*entry).starts_with("Inspect markup"); }))
            << "after key " << key << ": '" << Accessibility::descriptionOf(*entry) << "'";
    }
    menu.popdown();
    window.close();
}

}  // namespace AccessibilityTests
}  // namespace quiverleaf::testing
