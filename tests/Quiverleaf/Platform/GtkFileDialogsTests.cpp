#include "Quiverleaf/Platform/GtkFileDialogs.h"
#include "Quiverleaf/App/AccessibleWindows.h"
#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

#include <giomm/file.h>
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <string_view>

#include <gdk/gdkkeysyms.h>

namespace quiverleaf {
namespace GtkFileDialogsTests {

using Answer = std::optional<std::optional<std::filesystem::path>>;

// Without a desktop portal the native dialog is a file chooser window of the toolkit's own, which a test can
// answer as a user would.
Gtk::FileChooserDialog* shownChooser() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window); chooser && chooser->get_visible()) {
            return chooser;
        }
    }
    return nullptr;
}

std::vector<std::string> filterNames(Gtk::FileChooser& chooser) {
    std::vector<std::string> names;
    const auto filters = chooser.get_filters();
    for (guint i = 0; i < filters->get_n_items(); ++i) {
        names.push_back(std::dynamic_pointer_cast<const Gtk::FileFilter>(filters->get_object(i))->get_name());
    }
    return names;
}

GtkWidget* findOfType(GtkWidget* root, const std::string& typeName) {
    auto* found = quiverleaf::testing::findByTypeName(*Glib::wrap(root), typeName);
    return found ? found->gobj() : nullptr;
}

class GtkFileDialogsTest : public ::testing::Test {
protected:
    Gtk::FileChooserDialog* waitForChooser() {
        testing::runMainLoopUntil([] { return shownChooser() != nullptr; });
        return shownChooser();
    }
    FileDialogs::Chosen record(Answer& answer) {
        return [&answer](std::optional<std::filesystem::path> path) { answer = std::move(path); };
    }
    // Shows the parent and waits until a screen reader could know this process: only then is what it builds sent
    // to one, and a window's role settled as it shows. Why it cannot, if so.
    std::optional<std::string> whyNotShownToAScreenReader() {
        if (const auto why = testing::whyEventsCannotBeHeard()) return why;
        parent_.present();
        if (!testing::waitUntilDrawn(parent_)) return "the parent was never drawn";
        // Once listed, the process stays so; asked again, the registry may first time out on windows now gone.
        static bool listed = false;
        listed = listed || testing::runMainLoopUntil([] { return testing::listedOnAccessibilityBus(getpid()); },
                                                     std::chrono::seconds(10));
        if (!listed) return "the registry never listed this process";
        return std::nullopt;
    }

    Gtk::Window parent_;
    GtkFileDialogs dialogs_{parent_};
};

TEST_F(GtkFileDialogsTest, SaveDialogProposesTheNameAndACancelAnswersWithNoPath) {
    Answer answer;
    dialogs_.chooseSaveLocation({"Quiverleaf.md", {{"Markdown", {"text/markdown"}, {"*.md"}}}, "Export Markdown",
                                 "Exports include extracted page content and URLs."},
                                record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(answer) << "the dialog answers later, not at once";
    EXPECT_EQ(chooser->get_title(), "Export Markdown");
    EXPECT_EQ(chooser->get_current_name(), "Quiverleaf.md");
    EXPECT_EQ(filterNames(*chooser), std::vector<std::string>{"Markdown"});
    EXPECT_TRUE(chooser->get_modal());
    EXPECT_EQ(chooser->get_transient_for(), &parent_);
    // Its places read as such, not as the toolkit's type name.
    auto* sidebar = findOfType(GTK_WIDGET(chooser->gobj()), "GtkPlacesSidebar");
    ASSERT_NE(sidebar, nullptr) << "the toolkit's chooser has no places";
    auto* places = findOfType(sidebar, "GtkListBox");
    ASSERT_NE(places, nullptr);
    char* mismatch =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(places), GTK_ACCESSIBLE_PROPERTY_LABEL, "Places");
    EXPECT_EQ(mismatch, nullptr) << mismatch;
    g_free(mismatch);

    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_FALSE(dialogs_.isShowing());
    EXPECT_EQ(shownChooser(), nullptr);
}

// A dialog asked for from another window of the parent's (an image viewer's Download) belongs to that window, so
// that closing the dialog returns there rather than raising the parent over it.
TEST_F(GtkFileDialogsTest, TheDialogBelongsToTheActiveWindowItWasAskedFrom) {
    std::string why;
    if (!testing::canPressKeys(&why)) GTEST_SKIP() << "windows cannot be focused: " << why;
    parent_.present();
    Gtk::Window viewer;
    viewer.present();
    ASSERT_TRUE(testing::waitUntilDrawn(viewer));
    testing::focusWindowSurface(viewer.gobj());
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return viewer.is_active(); }));
    Answer answer;
    dialogs_.chooseSaveLocation({"bed.png", {}, "Download Image", ""}, record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->get_transient_for(), &viewer);
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
    viewer.close();
}

// A screen reader meets the chooser as a dialog, so says its title as it opens; the name field, its focus told
// again, keeps the proposed name's stem selected for typing over.
TEST_F(GtkFileDialogsTest, TheSaveDialogIsADialogThatOpensOnItsNameStem) {
    if (const auto why = whyNotShownToAScreenReader()) GTEST_SKIP() << *why;
    Answer answer;
    dialogs_.chooseSaveLocation({"bed.png", {}, "Download Image", ""}, record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(testing::waitUntilDrawn(*chooser));
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(chooser->gobj())), GTK_ACCESSIBLE_ROLE_DIALOG);
    auto* focus = chooser->get_focus();
    ASSERT_TRUE(focus && GTK_IS_EDITABLE(focus->gobj()));
    int start = 0;
    int end = 0;
    ASSERT_TRUE(testing::runMainLoopUntil([&] {
        gtk_editable_get_selection_bounds(GTK_EDITABLE(focus->gobj()), &start, &end);
        return end > 0;
    }));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 3)) << "not \"bed\" of bed.png";
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
}

// Nothing of the chooser reads by a type name ("GtkStackPage panel", "GtkToggleButton push button"): its path bar's
// folders, the pages that hold its parts, its list of files and its choice of file type are named by what they
// show. Read over the bus from another thread, as a screen reader reads them, while this one answers.
TEST_F(GtkFileDialogsTest, NothingOfTheChooserReadsByATypeName) {
    parent_.set_title("Quiverleaf");
    if (const auto why = whyNotShownToAScreenReader()) GTEST_SKIP() << *why;
    Answer answer;
    dialogs_.chooseSaveLocation({"Quiverleaf.md", {{"Markdown", {"text/markdown"}, {"*.md"}}}, "Export Markdown", ""},
                                record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(testing::waitUntilDrawn(*chooser));
    auto reading = std::async(std::launch::async, [] { return testing::typeNamedObjects(getpid()); });
    ASSERT_TRUE(testing::runMainLoopUntil(
        [&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    const auto named = reading.get();
    ASSERT_TRUE(named) << "the process is not on the accessibility bus";
    EXPECT_EQ(*named, std::vector<std::string>{});
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
}

// The chooser focuses its name field before it shows, unheard; the focus is heard once it shows.
TEST_F(GtkFileDialogsTest, TheNameFieldIsHeardTakingTheFocusOnceTheDialogShows) {
    if (const auto why = whyNotShownToAScreenReader()) GTEST_SKIP() << *why;
    testing::AccessibleEventsHeard heard({"object:state-changed:focused"});
    const auto nameFieldFocused = [&] {
        const auto events = heard.events();
        return std::ranges::any_of(events, [](const testing::HeardEvent& event) {
            return event.detail == 1 && event.role == ATSPI_ROLE_TEXT;
        });
    };
    Answer answer;
    dialogs_.chooseSaveLocation({"bed.png", {}, "Download Image", ""}, record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(testing::runMainLoopUntil(nameFieldFocused, std::chrono::seconds(5)))
        << ::testing::PrintToString(heard.events().size()) << " focus events, none of a text";
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
}

// The name's stem is selected only once its field is heard taking the focus: a screen reader says a selection it
// hears before on its own, ahead of the dialog ("Quiverleaf. selected."), and reads one made as the focus comes with
// the field.
TEST_F(GtkFileDialogsTest, TheNameFieldIsHeardTakingTheFocusBeforeItsStemIsSelected) {
    if (const auto why = whyNotShownToAScreenReader()) GTEST_SKIP() << *why;
    // A chooser an earlier test answered says nothing more once gone.
    ASSERT_TRUE(testing::runMainLoopUntil([] {
        return std::ranges::none_of(Gtk::Window::list_toplevels(),
                                    [](Gtk::Window* window) { return dynamic_cast<Gtk::FileChooserDialog*>(window); });
    }));
    // Asked for from the window in front, as a user asks.
    testing::focusWindowSurface(parent_.gobj());
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return parent_.is_active(); }));
    testing::AccessibleEventsHeard heard({"object:state-changed:focused", "object:text-selection-changed"});
    // Heard from the first: the toolkit learns of a listener only through the bus.
    ASSERT_TRUE(heard.hearAllSentSoFarAndClear(parent_));
    Answer answer;
    dialogs_.chooseSaveLocation({"Quiverleaf.md", {{"Markdown", {"text/markdown"}, {"*.md"}}}, "Export Markdown", ""},
                                record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(testing::waitUntilDrawn(*chooser));
    const auto textFocused = [](const testing::HeardEvent& event) {
        return event.type.ends_with("focused") && event.detail == 1 && event.role == ATSPI_ROLE_TEXT;
    };
    EXPECT_TRUE(testing::runMainLoopUntil([&] { return std::ranges::any_of(heard.events(), textFocused); },
                                          std::chrono::seconds(5)));
    ASSERT_TRUE(heard.hearAllSentSoFar(*chooser));
    const auto events = heard.events();
    const auto focused = std::ranges::find_if(events, textFocused);
    const auto selected = std::ranges::find_if(
        events, [](const testing::HeardEvent& event) { return event.type.ends_with("text-selection-changed"); });
    EXPECT_LT(focused - events.begin(), selected - events.begin()) << "a selection heard before the field's focus";
    EXPECT_EQ(chooser->get_current_name(), "Quiverleaf.md");
    int start = 0;
    int end = 0;
    ASSERT_TRUE(chooser->get_focus() && GTK_IS_EDITABLE(chooser->get_focus()->gobj()));
    gtk_editable_get_selection_bounds(GTK_EDITABLE(chooser->get_focus()->gobj()), &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 10)) << "not \"Quiverleaf\" of Quiverleaf.md";
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
}

// The save dialog opens in its name field; Tab leaves it for the dialog's next control, as in any other field,
// rather than completing the name there.
TEST_F(GtkFileDialogsTest, TabLeavesTheSaveDialogsNameField) {
    std::string why;
    if (!testing::canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    parent_.present();
    Answer answer;
    dialogs_.chooseSaveLocation({"bed.png", {}, "Download Image", ""}, record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(testing::waitUntilDrawn(*chooser));
    testing::focusWindowSurface(chooser->gobj());
    const auto inNameField = [&] {
        for (auto* at = chooser->get_focus(); at; at = at->get_parent()) {
            if (std::string_view(G_OBJECT_TYPE_NAME(at->gobj())) == "GtkFileChooserEntry") return true;
        }
        return false;
    };
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return chooser->is_active() && inNameField(); }));
    ASSERT_TRUE(testing::waitUntilSettled(*chooser));
    ASSERT_TRUE(testing::pressKeysAndWait({GDK_KEY_Tab}));
    EXPECT_FALSE(inNameField());
    EXPECT_NE(chooser->get_focus(), nullptr);
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
}

TEST_F(GtkFileDialogsTest, OpenDialogAnswersWithTheChosenFile) {
    testing::TemporaryDirectory folder("quiverleaf-dialog");
    const auto file = folder.path() / "page.html";
    std::ofstream(file) << "<p>page</p>";
    Answer answer;
    dialogs_.chooseFileToOpen({{{"HTML", {"text/html"}, {"*.html"}}, {"Text", {"text/plain"}, {"*.txt"}}},
                               "Open HTML File", "Open a UTF-8 HTML file."},
                              record(answer));
    auto* chooser = waitForChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->get_title(), "Open HTML File");
    EXPECT_EQ(filterNames(*chooser), (std::vector<std::string>{"HTML", "Text"}));
    EXPECT_FALSE(chooser->get_select_multiple());
    chooser->set_file(Gio::File::create_for_path(file.string()));
    // The chooser selects the file once it has read the folder.
    testing::runMainLoopUntil([&] {
        const auto selected = chooser->get_file();
        return selected && selected->get_path() == file.string();
    });
    chooser->response(Gtk::ResponseType::ACCEPT);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, file);
}

TEST_F(GtkFileDialogsTest, ARequestWhileADialogShowsIsAnsweredAtOnceWithNoPath) {
    Answer first;
    Answer second;
    dialogs_.chooseFileToOpen({{}, "first"}, record(first));
    ASSERT_NE(waitForChooser(), nullptr);
    dialogs_.chooseSaveLocation({"Quiverleaf.json", {}, "second"}, record(second));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, std::nullopt);
    EXPECT_FALSE(first.has_value());
    EXPECT_EQ(shownChooser()->get_title(), "first");
    shownChooser()->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return first.has_value(); }));
}

TEST(GtkFileDialogs, ClosingWithADialogShowingClosesItWithoutAnAnswer) {
    Gtk::Window parent;
    Answer answer;
    {
        GtkFileDialogs dialogs(parent);
        dialogs.chooseFileToOpen({{}, "going away"}, [&](auto path) { answer = std::move(path); });
        ASSERT_TRUE(testing::runMainLoopUntil([] { return shownChooser() != nullptr; }));
    }
    testing::runMainLoopUntil([] { return shownChooser() == nullptr; });
    EXPECT_EQ(shownChooser(), nullptr);
    EXPECT_FALSE(answer.has_value());
}

}  // namespace GtkFileDialogsTests
} // namespace quiverleaf
