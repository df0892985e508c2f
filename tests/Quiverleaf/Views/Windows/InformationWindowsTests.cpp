/*
 * Exercises the Help, About and Privacy & Credits windows as real GTK windows: each test builds
 * one through its make function, presents it, waits on the main loop, then reads the widget tree
 * back. Helpers flatten that tree into plain texts and links, so expectations compare strings
 * instead of walking widgets. Screenshots double as a check that something was drawn at all. The
 * keyboard tests need the window active and holding a focus before they send a key, and are
 * skipped where key presses cannot be sent. The image viewer joins in for the caret and closing
 * checks, and there the test waits until its window count is back to zero.
 */
#include "Quiverleaf/Support/FakeFileDialogs.h"
#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Windows/InformationWindows.h"
#include "Quiverleaf/Views/Windows/PrivacyAndCreditsView.h"
#include "Quiverleaf/Views/Windows/QuiverleafHelpView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include <string>
#include <vector>

namespace quiverleaf::testing {
namespace InformationWindowsTests {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The visitor gets a reference to each match, already cast to the widget type, so callers need
// neither a null check nor a cast.
template <typename WidgetType, typename Visit>
void forEachDescendant(Gtk::Widget& root, Visit visit) {
    for (auto* typed : descendants<WidgetType>(root)) visit(*typed);
}

// The texts of every label, skipping those that are a link's own caption.
std::vector<std::string> texts(Gtk::Widget& root) {
    std::vector<std::string> result;
    forEachDescendant<Gtk::Label>(root, [&](Gtk::Label& label) {
        // A link button holds its caption in a child label, so the parent's type tells a caption
        // from a page text. A label with no parent gives a null cast and is kept. Captions are
        // reported by links() instead.
        if (!dynamic_cast<Gtk::LinkButton*>(label.get_parent())) result.push_back(label.get_text());
    });
    return result;
}

// The defaulted equality is what lets whole lists of links be compared and Contains look for one
// link by value: both caption and address must match.
struct Link {
    std::string label;
    std::string uri;
    bool operator==(const Link&) const = default;
};

std::vector<Link> links(Gtk::Widget& root) {
    std::vector<Link> result;
    forEachDescendant<Gtk::LinkButton>(root, [&](Gtk::LinkButton& link) {
        // Order follows the widget tree walk, so a comparison with a full list also fixes the
        // order and rules out extra links.
        result.push_back({link.get_label(), link.get_uri()});
    });
    return result;
}

// The page's own texts: pass the window's content, not the window, whose title bar is the system's.
bool everyTextSelectable(Gtk::Widget& root) {
    // Starts true, so a root without labels passes; one unselectable label turns it false for
    // good. Link captions are left out, as in texts().
    bool selectable = true;
    forEachDescendant<Gtk::Label>(root, [&](Gtk::Label& label) {
        if (!dynamic_cast<Gtk::LinkButton*>(label.get_parent())) selectable = selectable && label.get_selectable();
    });
    return selectable;
}

// Presenting must come before the wait, since an unmapped window is never drawn. A failed ASSERT
// here leaves only this helper: the calling test carries on, with the failure recorded.
void showAndSave(Gtk::Window& window, std::string_view name) {
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    // More than one colour means that something was drawn over the background; a blank window
    // would give exactly one.
    EXPECT_GT(distinctColourCount(saveScreenshot(window, name)), 1u);
}

// Scrolls every scrolled view to its end and saves the window again, to see what lies below the first screen.
void scrollToEndAndSave(Gtk::Window& window, std::string_view name) {
    forEachDescendant<Gtk::ScrolledWindow>(window, [](Gtk::ScrolledWindow& scrolled) {
        const auto adjustment = scrolled.get_vadjustment();
        // The largest value an adjustment can take is its upper bound less one page: with content
        // 2000 high and a page of 700, the end is at 1300. Content that fits gives the start
        // again.
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    });
    // The new scroll position shows only after another frame, so the capture has to wait for it.
    ASSERT_TRUE(waitUntilSettled(window));
    EXPECT_GT(distinctColourCount(saveScreenshot(window, name)), 1u);
}

// Help, About and Privacy & Credits, each by its title and how it is made.
std::vector<std::pair<const char*, std::function<std::unique_ptr<Gtk::Window>()>>> informationWindows() {
    return {
        {"Help", [] { return makeHelpWindow(); }},
        {"About", [] { return makeAboutWindow({"1.4", "27", std::nullopt}); }},
        {"Privacy & Credits", [] { return makePrivacyAndCreditsWindow(); }},
    };
}

class InformationWindowsTest : public ::testing::Test {
protected:
    // Runs before each test, ahead of the window being made, so the icon is in place when a window
    // looks for it.
    void SetUp() override { installApplicationIcon(bundledIconFolder()); }
};

TEST_F(InformationWindowsTest, HelpShowsItsSectionsAndTheWebsiteLink) {
    auto window = makeHelpWindow();
    showAndSave(*window, "help-window");

    EXPECT_EQ(window->get_title(), "Quiverleaf Help");
    const auto shown = texts(*window);
    // Contains with a plain string asks for a label whose whole text is equal, which suits
    // headings; the longer passages below are matched by HasSubstr, so the text around them may
    // change.
    for (const char* text :
         {"Quiverleaf Help", "Get started", "Choose what to read", "What we look for, and why", "Titles & descriptions",
          "Headings & text", "Links & images", "Structured data", "Access & indexing", "Improve and share carefully",
          "Optional Lighthouse report", "Privacy and limits", "Move with the keyboard"})
        EXPECT_THAT(shown, Contains(text));
    for (const char* keys : {"F6", "Ctrl+Up", "Home and End", "Shift+F10", "Alt+Left"})
        EXPECT_THAT(shown, Contains(HasSubstr(keys)));
    EXPECT_THAT(shown, Contains(HasSubstr("Press Ctrl-L, enter a public website address, then press Enter.")));
    EXPECT_THAT(shown, Contains(HasSubstr("Temporary WebKit sessions do not use your browser cookies.")));
    EXPECT_THAT(shown, Contains("Open a UTF-8 HTML file. Relative links use the current website URL, or "
                                "local-file.quiverleaf.invalid."))
        << "the open dialog cannot show it";
    EXPECT_THAT(shown, Contains(HasSubstr("store your own API key in keyring.")));
    // Case-sensitive, and applied to each collected label: no text may contain these three letters
    // in a row.
    EXPECT_THAT(shown, Not(Contains(HasSubstr("Mac"))));
    EXPECT_TRUE(everyTextSelectable(*window->get_child()));
    // Compared as a full list, so a second link anywhere in the window fails the test.
    EXPECT_EQ(links(*window), (std::vector<Link>{{"Visit quiverleaf.org", "https://quiverleaf.org/"}}));
    scrollToEndAndSave(*window, "help-window-end");
    window->close();
}

TEST_F(InformationWindowsTest, HelpColumnStaysNarrowAndCentredInAWideWindow) {
    auto window = makeHelpWindow();
    // Set before the window is presented, because a default size counts for the first showing. It
    // is far wider than the column, so there is room to see whether the column is centred.
    window->set_default_size(1400, 720);
    showAndSave(*window, "help-window-wide");

    Gtk::Label* title = nullptr;
    forEachDescendant<Gtk::Label>(*window, [&](Gtk::Label& label) {
        // Finds the section by its heading's text; rewording that heading leaves the pointer null
        // and the ASSERT below stops the test before it is used.
        if (label.get_text() == "Get started") title = &label;
    });
    ASSERT_NE(title, nullptr);
    // The section stretches across the column: its width is the column's, at most 720 and centred.
    auto* section = title->get_parent();
    double left = 0, top = 0;
    // Maps the section's own origin into window coordinates, so that left can be compared with the
    // window's width whatever containers lie between.
    ASSERT_TRUE(section->translate_coordinates(*window, 0, 0, left, top));
    const int width = section->get_width();
    EXPECT_LE(width, 720);
    EXPECT_GE(width, 700);
    // The space left over on the right. In a window 1400 wide with a column of 720, left is 340
    // and right is 1400 - (340 + 720) = 340. A scroll bar of 16 would shift them to 332 and 348,
    // still within the tolerance of 20.
    const double right = window->get_width() - (left + width);
    // The vertical scroll bar may take a few pixels on the right.
    EXPECT_NEAR(left, right, 20.0);
    window->close();
}

TEST_F(InformationWindowsTest, AboutShowsNameVersionLinkAndCopyright) {
    auto window = makeAboutWindow({"1.4", "27", "Copyright \u00A9 2026 Example"});
    showAndSave(*window, "about-window");

    EXPECT_EQ(window->get_title(), "About Quiverleaf");
    // The exact list in order: the link's caption is absent because texts() leaves captions out,
    // and it is checked on the next line.
    EXPECT_EQ(texts(*window), (std::vector<std::string>{"Quiverleaf", "Version 1.4 (27)", "Copyright \u00A9 2026 Example"}));
    EXPECT_EQ(links(*window), (std::vector<Link>{{"quiverleaf.org", "https://quiverleaf.org/"}}));
    EXPECT_TRUE(everyTextSelectable(*window->get_child()));
    EXPECT_EQ(window->get_width(), QuiverleafAboutView::kWidth);
    window->close();
}

TEST_F(InformationWindowsTest, AboutAndPrivacyOpenWithTheFocusOnTheirFirstTextUnselected) {
    struct Case {
        const char* window;
        std::function<std::unique_ptr<Gtk::Window>()> make;
    };
    const std::vector<Case> cases{
        {"About", [] { return makeAboutWindow({"1.4", "27", "Copyright \u00A9 2026 Example"}); }},
        {"Privacy & Credits", [] { return makePrivacyAndCreditsWindow(); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.window);
        auto window = each.make();
        // The focus comes once a frame has drawn the window (GTK's own first pick, as the window maps, is taken
        // back): its heading has been shown to a screen reader by then, which otherwise hears its level again right
        // after the focus.
        int framesDrawn = 0;
        // A window has a frame clock only once it is realized, so the paint handler is attached
        // from the realize signal. Both connections have to be made before present(), or the first
        // frames would go uncounted.
        window->signal_realize().connect(
            [&] { window->get_frame_clock()->signal_paint().connect([&] { ++framesDrawn; }); });
        std::optional<int> framesAtTheFocus;
        window->property_focus_widget().signal_changed().connect([&] {
            // Losing the focus also changes the property, so an empty focus is ignored. A later
            // focus overwrites an earlier one: the count kept is that of the last widget to
            // receive it.
            if (window->get_focus()) framesAtTheFocus = framesDrawn;
        });
        window->present();
        ASSERT_TRUE(runMainLoopUntil([&] { return window->get_focus() != nullptr; }));
        // Zero stands both for a focus that came before the first paint and for one that was never
        // signalled; either fails.
        EXPECT_GT(framesAtTheFocus.value_or(0), 0) << "the focus came before the window was drawn";
        auto* label = dynamic_cast<Gtk::Label*>(window->get_focus());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text().raw(), texts(*window->get_child()).at(0));
        int start = 0, end = 0;
        // Returns false when nothing is selected. A selectable label may select its whole text on
        // taking the focus, which this rules out; the bounds serve only the failure message.
        EXPECT_FALSE(label->get_selection_bounds(start, end)) << "selected " << start << "-" << end;
        window->close();
    }
}

// Down reads each window from its first text to its last and stays there, as at the end of every other window;
// it never comes round to the first text again, which would be heard as the page starting over.
TEST_F(InformationWindowsTest, DownReadsEachWindowToItsLastStopAndStaysThere) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    for (const auto& [title, make] : informationWindows()) {
        SCOPED_TRACE(title);
        auto window = make();
        window->present();
        ASSERT_TRUE(waitUntilDrawn(*window));
        focusWindowSurface(window->gobj());
        // Both are needed: keys go to the active window, and the first stop recorded must be a
        // real widget.
        ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active() && window->get_focus() != nullptr; }));
        std::vector<Gtk::Widget*> stops{window->get_focus()};
        // The limit ends the walk if the focus goes round in circles. With five stops in a ring,
        // 300 presses would record the first one 61 times, and the count below would fail.
        for (int step = 0; step < 300; ++step) {
            ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
            // An unchanged focus after a press is the sign of the last stop, so it is not recorded
            // a second time.
            if (window->get_focus() == stops.back()) break;
            stops.push_back(window->get_focus());
        }
        EXPECT_EQ(std::count(stops.begin(), stops.end(), stops.front()), 1) << stops.size() << " stops";
        // Guards against a walk that ends at once, which would pass the check above without having
        // read anything.
        EXPECT_GT(stops.size(), 2u);
        window->close();
    }
}

// Whether the text with the window's focus draws anything that goes once the focus leaves it: a caret.
::testing::AssertionResult focusedTextDrawsNoCaret(Gtk::Window& window) {
    // Failures are returned as results, not asserted, so the caller's EXPECT_TRUE reports them
    // under its own trace.
    if (!waitUntilDrawn(window)) return ::testing::AssertionFailure() << "the window was never drawn";
    auto* label = dynamic_cast<Gtk::Label*>(window.get_focus());
    if (!label) return ::testing::AssertionFailure() << "no text has the focus";
    const auto focused = drawPixels(*label);
    // The same label is drawn twice, with and without the focus, so any difference comes from the
    // focus. The wait that follows lets the window redraw before the second capture.
    window.unset_focus();
    if (!waitUntilDrawn(window)) return ::testing::AssertionFailure() << "the window was not drawn again";
    const auto unfocused = drawPixels(*label);
    if (focused.rgba == unfocused.rgba) return ::testing::AssertionSuccess();
    std::size_t differing = 0;
    // Bounded by the shorter of the two captures, so a change of size cannot read past the end.
    // The count is only for the message: the verdict is already settled by the comparison above.
    for (std::size_t at = 0; at < std::min(focused.rgba.size(), unfocused.rgba.size()); ++at) {
        differing += focused.rgba[at] != unfocused.rgba[at];
    }
    return ::testing::AssertionFailure() << "'" << label->get_text().raw() << "' draws " << differing
                                         << " bytes otherwise while it has the focus";
}

// Their texts can be selected but not edited: there is no place to insert at, and no caret shows one.
TEST_F(InformationWindowsTest, ReadOnlyTextsWithTheFocusShowNoCaret) {
    for (const auto& [name, make] : std::vector<std::pair<const char*, std::function<std::unique_ptr<Gtk::Window>()>>>{
             {"About", [] { return makeAboutWindow({"1.4", "27", std::nullopt}); }},
             {"Privacy & Credits", [] { return makePrivacyAndCreditsWindow(); }},
         }) {
        SCOPED_TRACE(name);
        auto window = make();
        window->present();
        // The focus arrives some time after present(), and the helper fails outright if no label
        // has it.
        ASSERT_TRUE(runMainLoopUntil([&] { return window->get_focus() != nullptr; }));
        EXPECT_TRUE(focusedTextDrawsNoCaret(*window));
        window->close();
    }
    FakeFileDialogs dialogs;
    ImageServices images{std::make_shared<WorkerPool>()};
    ImageViewer viewer(dialogs, images);
    const auto opened = viewer.open({std::nullopt, std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"),
                                     "A leaf on a stone", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_NE(viewer.window(opened), nullptr);
    // Declared outside any loop, so it labels each failure from here to the end of the test.
    SCOPED_TRACE("The image viewer");
    EXPECT_TRUE(focusedTextDrawsNoCaret(*viewer.window(opened)));
    viewer.window(opened)->close();
    // Closing takes effect through the main loop. Waiting for the count to reach zero finishes it
    // while the viewer, its services and the dialogs still exist.
    EXPECT_TRUE(runMainLoopUntil([&] { return viewer.windowCount() == 0; }));
}

TEST(AboutVersionLine, AbsentValuesShowAnEmDash) {
    struct Case {
        ApplicationInfo info;
        std::string expected;
    };
    // Version and build are replaced independently, so each is left out alone and then both
    // together; the brackets stay in each case.
    const Case cases[] = {
        {{"1.4", "27", std::nullopt}, "Version 1.4 (27)"},
        {{"1.4", std::nullopt, std::nullopt}, "Version 1.4 (\u2014)"},
        {{std::nullopt, "27", std::nullopt}, "Version \u2014 (27)"},
        {{}, "Version \u2014 (\u2014)"},
    };
    for (const auto& c : cases) EXPECT_EQ(versionLine(c.info), c.expected);
}

TEST_F(InformationWindowsTest, AboutWithoutCopyrightEndsWithTheLink) {
    auto window = makeAboutWindow({"1.4", "27", std::nullopt});
    showAndSave(*window, "about-window-no-copyright");
    EXPECT_EQ(texts(*window), (std::vector<std::string>{"Quiverleaf", "Version 1.4 (27)"}));
    EXPECT_EQ(dynamic_cast<Gtk::LinkButton*>(window->get_child()->get_last_child()) != nullptr, true);
    window->close();
}

TEST_F(InformationWindowsTest, PrivacyAndCreditsStatesWhatItContactsAndCreditsWhatItUses) {
    auto window = makePrivacyAndCreditsWindow();
    showAndSave(*window, "privacy-credits-window");

    EXPECT_EQ(window->get_title(), "Privacy & Credits");
    const auto shown = texts(*window);
    EXPECT_THAT(shown, Contains(HasSubstr("analyses website HTML on your computer.")));
    EXPECT_THAT(shown, Contains(HasSubstr("Browser cookies are not imported")));
    EXPECT_THAT(shown, Contains(HasSubstr("saved in this computer\u2019s keyring and sent only to Google.")));
    EXPECT_THAT(shown, Contains(HasSubstr("optional PageSpeed key persists in keyring.")));
    EXPECT_THAT(shown, Contains(HasSubstr("Schema.org vocabulary, version 30.0 \u00B7 CC BY-SA 3.0")));
    EXPECT_THAT(shown, Not(Contains(HasSubstr("Mac"))));
    EXPECT_TRUE(everyTextSelectable(*window->get_child()));

    // Only some of the links are checked, so further credits can be added without touching this
    // test.
    const auto shownLinks = links(*window);
    EXPECT_THAT(shownLinks, Contains(Link{"Schema.org vocabulary source", "https://schema.org/version/30.0/"}));
    EXPECT_THAT(shownLinks, Contains(Link{"Creative Commons Attribution-ShareAlike 3.0",
                                          "https://creativecommons.org/licenses/by-sa/3.0/"}));
    for (const char* library : {"GTK", "WebKitGTK", "librsvg", "libsecret", "ICU", "libcurl", "uriparser",
                                "nlohmann/json", "Expat"})
        EXPECT_THAT(shownLinks, Contains(::testing::Field(&Link::label, std::string(library) + " source and license")));

    // Taller content scrolls inside the fixed frame.
    EXPECT_EQ(window->get_width(), PrivacyAndCreditsView::kSize);
    // Measured before and after scrolling to the end: content that pushed the window taller would
    // break the equality here.
    EXPECT_EQ(window->get_height(), PrivacyAndCreditsView::kSize);
    scrollToEndAndSave(*window, "privacy-credits-window-end");
    EXPECT_EQ(window->get_height(), PrivacyAndCreditsView::kSize);
    window->close();
}

// One set of keys per test run, pressed together as a shortcut when there are several.
struct ClosingKeys {
    // Becomes the end of the generated test's name, where googletest accepts only letters, digits
    // and underscores: hence "CtrlW", without a hyphen.
    const char* name;
    std::vector<unsigned> keys;
};

// Takes the parameter interface alone, because the base fixture already derives from Test; the
// icon setup is inherited along with it.
class InformationWindowsClosingTest : public InformationWindowsTest,
                                      public ::testing::WithParamInterface<ClosingKeys> {};

TEST_P(InformationWindowsClosingTest, EscapeAndCtrlWCloseEachWindow) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    // An ASSERT that fails in here returns from the lambda only, before any key is sent; the
    // expectation after the call then fails as well. GetParam() is static, so nothing needs to be
    // captured.
    const auto pressInto = [](Gtk::Window& window, const char* name) {
        ASSERT_TRUE(waitUntilDrawn(window)) << name;
        focusWindowSurface(window.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); })) << name << " never became active";
        // The X server has the focus on the window before the keys: it takes the requests in order.
        pressKeys(GetParam().keys);
    };
    for (const auto& [name, make] : informationWindows()) {
        auto window = make();
        // As the application keeps them: closing hides the window, to be raised again later.
        window->set_hide_on_close(true);
        window->present();
        pressInto(*window, name);
        // The window object outlives the closing because it is only hidden, so its visibility can
        // still be asked for.
        EXPECT_TRUE(runMainLoopUntil([&] { return !window->get_visible(); })) << name << " stayed open";
    }
    // An image viewer's window goes altogether.
    FakeFileDialogs dialogs;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    ImageViewer viewer(dialogs, images);
    const auto opened = viewer.open({std::nullopt, std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"), "A leaf",
                                     std::nullopt, std::nullopt, std::nullopt});
    ASSERT_NE(viewer.window(opened), nullptr);
    pressInto(*viewer.window(opened), "The image viewer");
    // Asks the viewer for its count rather than the window for its state, since the window may no
    // longer exist by now.
    EXPECT_TRUE(runMainLoopUntil([&] { return viewer.windowCount() == 0; })) << "the image viewer stayed open";
}

// Each window opens on its first text, which a screen reader reads, and Down and Up read on text by text.
TEST_F(InformationWindowsTest, EachWindowOpensOnItsFirstTextAndDownReadsOn) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    const auto focusedText = [](Gtk::Window& window) {
        auto* label = dynamic_cast<Gtk::Label*>(window.get_focus());
        // An empty string stands for no focus as well as for a focus on something other than a
        // label.
        return label ? std::string(label->get_text()) : std::string();
    };
    for (const auto& [name, make] : informationWindows()) {
        SCOPED_TRACE(name);
        auto window = make();
        window->present();
        ASSERT_TRUE(waitUntilDrawn(*window));
        focusWindowSurface(window->gobj());
        // Waits for a label with text, not just any focus, so the first text read below is a
        // settled one.
        ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active() && !focusedText(*window).empty(); }));
        const auto first = focusedText(*window);
        EXPECT_FALSE(first.empty()) << "the window opens on a text";
        pressKeys({GDK_KEY_Down});
        // The result is dropped on purpose: running out of the five seconds is reported by the
        // expectations that follow, with their own messages.
        runMainLoopUntil([&] { return focusedText(*window) != first; }, std::chrono::seconds(5));
        auto* next = window->get_focus();
        EXPECT_NE(focusedText(*window), first) << "Down reads on";
        // Needed beside the check above, which a lost focus would satisfy too: its text is empty
        // and so differs from the first.
        EXPECT_NE(next, nullptr);
        pressKeys({GDK_KEY_Up});
        runMainLoopUntil([&] { return focusedText(*window) == first; }, std::chrono::seconds(5));
        EXPECT_EQ(focusedText(*window), first) << "Up reads back";
        window->close();
    }
}

// Each closing test runs once per entry, and the last argument names the runs after the keys, so a
// failure shows as ".../Escape" or ".../CtrlW" instead of a number.
INSTANTIATE_TEST_SUITE_P(Keys, InformationWindowsClosingTest,
                         ::testing::Values(ClosingKeys{"Escape", {GDK_KEY_Escape}},
                                           ClosingKeys{"CtrlW", {GDK_KEY_Control_L, GDK_KEY_w}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace InformationWindowsTests
} // namespace quiverleaf::testing
