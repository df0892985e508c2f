// What a screen reader hears as the focus first comes to a heading or a choice built with its level or state, as a
// choice is chosen and as a window opens again: from the events this process sends on its accessibility bus, heard
// back by a client of that bus in this very process.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/listboxrow.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/scale.h>

#include "Quiverleaf/Platform/GtkFileDialogs.h"
#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ChoiceGroup.h"
#include "Quiverleaf/Views/Windows/SettingsWindow.h"
#include "Quiverleaf/Views/Windows/SingleWindows.h"

namespace quiverleaf::testing {
namespace KeptStateHeardTests {

using namespace std::chrono_literals;

bool isFocus(const HeardEvent& event) { return event.type.ends_with("focused") && event.detail != 0; }

// What a focus or a key tells comes in the turns after it: what GTK held back, and the news our own timers tell
// once the focus has been read (Announcer). Nothing says when the last of it has come, so the test listens this long.
constexpr auto kWhatComesAfterAFocus = 1500ms;

// What the control last focused told after its focus, as "kind text": a screen reader says what the control it
// is on tells.
std::vector<std::string> heardAfterTheFocus(AccessibleEventsHeard& heard) {
    std::vector<std::string> after;
    std::string focused;
    for (const auto& event : heard.events()) {
        if (isFocus(event)) {
            after.clear();
            focused = event.name;
        } else if (event.name == focused) {
            after.push_back(event.type + " " + event.text);
        }
    }
    return after;
}

std::ptrdiff_t countOf(const std::vector<std::string>& said, const std::string& kind) {
    return std::ranges::count_if(said, [&](const std::string& each) { return each.find(kind) != std::string::npos; });
}

// Gives the control the focus and returns what it told after it, with what GTK still held back, which comes in the
// turns after the focus.
std::vector<std::string> toldOnFocusing(AccessibleEventsHeard& heard, Gtk::Widget& control) {
    heard.clear();
    control.grab_focus();
    if (!runMainLoopUntil([&] { return std::ranges::count_if(heard.events(), isFocus) > 0; }, 20s)) {
        ADD_FAILURE() << "no focus was heard";
        return {};
    }
    runMainLoopUntil([] { return false; }, kWhatComesAfterAFocus);
    return heardAfterTheFocus(heard);
}

// The focus is told only once this process is known on the accessibility bus: a window of its own is focused
// until the focus is heard.
bool makeKnownOnTheBus(AccessibleEventsHeard& heard) {
    Gtk::Window before;
    Gtk::Label start("Start");
    start.set_selectable(true);
    before.set_child(start);
    before.present();
    if (!waitUntilDrawn(before)) return false;
    focusWindowSurface(before.gobj());
    const bool known = runMainLoopUntil([&] {
        before.unset_focus();
        start.grab_focus();
        return runMainLoopUntil([&] { return std::ranges::count_if(heard.events(), isFocus) > 0; }, 200ms);
    }, 20s);
    before.close();
    return known;
}

// A heading says its level, a choice its state, a button its tooltip, with the focus; what GTK held back until the control's first focus
// came right after it, and was said again ("Level 2. | Level 2", "selected | selected", "Toggle bookmark (Ctrl+D)" twice).
TEST(KeptStateHeard, AHeadingChoiceOrDescribedButtonSaysItsLevelStateOrTooltipOnceOnItsFirstFocus) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:state-changed:checked",
                                 "object:property-change:accessible-description"});

    Gtk::Window window;
    window.set_title("Help");
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    // Texts take the focus as Help's do: selectable.
    Gtk::Label heading("Privacy");
    heading.set_selectable(true);
    Accessibility::makeHeading(heading, 2);
    ChoiceGroup choices;
    auto& choice = choices.add("Desktop");
    // A button of symbols, as the toolbar's: named, with a tooltip saying more than its name.
    Gtk::Button described;
    described.set_icon_name("non-starred-symbolic");
    described.set_tooltip_text("Toggle bookmark (Ctrl+D)");
    Accessibility::setName(described, "Toggle bookmark");
    Gtk::Label start("Start");
    start.set_selectable(true);
    box.append(start);
    box.append(heading);
    box.append(choices);
    box.append(described);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto focused = [&] {
        const auto events = heard.events();
        return std::ranges::count_if(events, isFocus);
    };
    // The focus is told of the window in front only, as a window manager puts it there, and only once this process
    // is known on the accessibility bus: until then the focus goes back and forth before the controls are met.
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] {
        window.unset_focus();
        start.grab_focus();
        return runMainLoopUntil([&] { return focused() > 0; }, 200ms);
    }, 20s));
    // The focus going back and forth is heard before the cases begin.
    ASSERT_TRUE(waitUntilSettled(window));
    ASSERT_TRUE(heard.hearAllSentSoFar(window));

    const struct {
        const char* name;
        Gtk::Widget* control;
        const char* toldAgain;  // the kind of event that would say it again
    } cases[] = {{"a heading", &heading, "accessible-description"}, {"a choice", &choice, "checked"},
                 {"a described button", &described, "accessible-description"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto afterTheFocus = toldOnFocusing(heard, *testCase.control);
        EXPECT_EQ(countOf(afterTheFocus, testCase.toldAgain), 0) << ::testing::PrintToString(afterTheFocus);
    }
    window.close();
}

// A control's note is said with it as Settings opens on it and as the focus first comes to another ("English is
// available now…" twice, "17 pt. | 17 pt").
TEST(KeptStateHeard, ASettingsControlSaysItsNoteOnceAsTheWindowOpensAndOnItsFirstFocus) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:property-change:accessible-description"});
    const auto focused = [&] {
        const auto events = heard.events();
        return std::ranges::count_if(events, isFocus);
    };
    ASSERT_TRUE(makeKnownOnTheBus(heard));

    MemorySettingsStore store;
    AppLanguageSettings language(store, LocalizationBundle{"/nonexistent/quiverleaf-locale"});
    SettingsWindow window(language, store,
                          std::make_unique<PageSpeedKeyField>([](auto) {}, [](std::string, auto) {}), [] {});
    heard.clear();
    window.present();
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return focused() > 0; }, 20s)) << "the window focused nothing as it opened";
    runMainLoopUntil([] { return false; }, kWhatComesAfterAFocus);
    auto afterTheFocus = heardAfterTheFocus(heard);
    EXPECT_EQ(countOf(afterTheFocus, "accessible-description"), 0)
        << "as the window opened: " << ::testing::PrintToString(afterTheFocus);

    const struct {
        const char* name;
        Gtk::Widget* control;
    } cases[] = {{"the text size, described by the size it shows", descendants<Gtk::Scale>(window).at(0)},
                 {"the key field, described by its note", descendants<Gtk::PasswordEntry>(window).at(0)}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        afterTheFocus = toldOnFocusing(heard, *testCase.control);
        EXPECT_EQ(countOf(afterTheFocus, "accessible-description"), 0) << ::testing::PrintToString(afterTheFocus);
    }
    window.close();
}

// The toolkit's own file chooser tells its places' tooltips as their descriptions, once ("Open your personal
// folder" twice).
TEST(KeptStateHeard, AFileChoosersPlaceSaysItsTooltipOnceOnItsFirstFocus) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:property-change:accessible-description"});
    ASSERT_TRUE(makeKnownOnTheBus(heard));

    Gtk::Window parent;
    parent.present();
    GtkFileDialogs dialogs(parent);
    bool answered = false;
    dialogs.chooseSaveLocation({"bed.png", {}, "Download Image", ""}, [&](auto) { answered = true; });
    Gtk::FileChooserDialog* chooser = nullptr;
    ASSERT_TRUE(runMainLoopUntil([&] {
        for (auto* window : Gtk::Window::list_toplevels()) {
            if (auto* shown = dynamic_cast<Gtk::FileChooserDialog*>(window); shown && shown->get_visible())
                chooser = shown;
        }
        return chooser != nullptr;
    }));
    ASSERT_TRUE(waitUntilSettled(*chooser));
    focusWindowSurface(chooser->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return chooser->is_active(); }));
    Gtk::ListBoxRow* place = nullptr;
    for (auto* row : descendants<Gtk::ListBoxRow>(*chooser)) {
        if (!place && row->get_has_tooltip() && row->get_mapped()) place = row;
    }
    ASSERT_NE(place, nullptr) << "the chooser shows no place with a tooltip";
    ASSERT_TRUE(heard.hearAllSentSoFar(*chooser));
    const auto afterTheFocus = toldOnFocusing(heard, *place);
    EXPECT_EQ(countOf(afterTheFocus, "accessible-description"), 0) << ::testing::PrintToString(afterTheFocus);
    chooser->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(runMainLoopUntil([&] { return answered; }));
    parent.close();
}

// Space on a choice tells its new state once: a toggle button told its pressed state too, and both were read
// ("selected | selected").
TEST(KeptStateHeard, SpaceOnAChoiceTellsItsStateOnce) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:state-changed:checked",
                                 "object:state-changed:pressed"});
    ASSERT_TRUE(makeKnownOnTheBus(heard));

    Gtk::Window window;
    ChoiceGroup choices;
    choices.add("Desktop");
    auto& mobile = choices.add("Mobile");
    window.set_child(choices);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    toldOnFocusing(heard, mobile);

    heard.clear();
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_space}));
    runMainLoopUntil([] { return false; }, kWhatComesAfterAFocus);
    std::vector<std::string> told;
    for (const auto& event : heard.events()) {
        if (event.name == "Mobile") told.push_back(event.type + " " + std::to_string(event.detail));
    }
    EXPECT_EQ(told, std::vector<std::string>{"object:state-changed:checked 1"});
    EXPECT_TRUE(mobile.get_active());
    window.close();
}

// GTK keeps a closed window active: shown again, it never turned active, and a screen reader, which hears a window
// as it turns active, said nothing of Help opened a second time.
TEST(KeptStateHeard, ASingleWindowOpenedAgainTurnsActiveAgain) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:state-changed:active"});
    ASSERT_TRUE(makeKnownOnTheBus(heard));

    Gtk::Window main;
    main.set_title("Main");
    main.set_child(*Gtk::make_managed<Gtk::Button>("Start"));
    main.present();
    ASSERT_TRUE(waitUntilDrawn(main));
    SingleWindows windows;
    windows.setFactory("help", [] {
        auto window = std::make_unique<Gtk::Window>();
        window->set_title("Help");
        window->set_child(*Gtk::make_managed<Gtk::Button>("Contents"));
        return window;
    });
    // A window first shown may be heard before it is published, without its name: any but the main window.
    const auto turnedActive = [&] {
        return std::ranges::count_if(heard.events(), [](const HeardEvent& event) {
            return event.type.ends_with(":active") && event.detail != 0 && event.name != "Main";
        });
    };
    for (const char* opening : {"first", "again"}) {
        SCOPED_TRACE(opening);
        // As a window manager does, the window before it has the focus until it shows, and again once it closed.
        focusWindowSurface(main.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return main.is_active(); }));
        auto* window = windows.toShow("help");
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->is_active()) << "active before it shows, it will not turn active";
        heard.clear();
        window->present();
        ASSERT_TRUE(waitUntilDrawn(*window));
        focusWindowSurface(window->gobj());
        EXPECT_TRUE(runMainLoopUntil([&] { return turnedActive() > 0; }, 10s)) << "the window was never heard";
        EXPECT_EQ(windows.toShow("help"), window) << "a window showing is raised, not made again";
        window->close();
        ASSERT_TRUE(runMainLoopUntil([&] { return !window->get_visible(); }));
    }
    main.close();
}

// The menu bar gives the focus back to the control it came from once a command opened a window: behind that
// window. As the window closes, the control with the focus is heard again, not the main window's name alone.
TEST(KeptStateHeard, AFocusMovedWhileItsWindowWasBehindIsHeardAsTheWindowComesBack) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:state-changed:active"});
    ASSERT_TRUE(makeKnownOnTheBus(heard));

    Gtk::Window main;
    main.set_title("Main");
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button left("Row one");
    Gtk::Button returnedTo("Row two");
    box.append(left);
    box.append(returnedTo);
    main.set_child(box);
    Accessibility::tellsAFocusMovedWhileBehind(main);
    main.present();
    ASSERT_TRUE(waitUntilDrawn(main));
    focusWindowSurface(main.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return main.is_active(); }));
    main.set_focus(left);

    Gtk::Window help;
    help.set_title("Help");
    help.set_child(*Gtk::make_managed<Gtk::Button>("Contents"));
    help.present();
    ASSERT_TRUE(waitUntilDrawn(help));
    focusWindowSurface(help.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return help.is_active() && !main.is_active(); }));
    main.set_focus(returnedTo);
    ASSERT_TRUE(waitUntilSettled(help));
    ASSERT_TRUE(heard.hearAllSentSoFarAndClear(help));

    help.close();
    focusWindowSurface(main.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return main.is_active(); }));
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
            return std::ranges::any_of(heard.events(),
                                       [](const HeardEvent& event) { return isFocus(event) && event.name == "Row two"; });
        },
        5s));
    main.close();
}

}  // namespace KeptStateHeardTests
}  // namespace quiverleaf::testing
