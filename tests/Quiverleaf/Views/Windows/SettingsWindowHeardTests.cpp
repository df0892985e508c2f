// What a screen reader hears as a language is chosen in Settings, from the events this process sends on its
// accessibility bus, heard back by a client of that bus in this very process.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/scale.h>

#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/PopupKeepsWindowActive.h"
#include "Quiverleaf/Views/Windows/SettingsWindow.h"

namespace quiverleaf::testing {
namespace SettingsWindowHeardTests {

// The drop-down's list takes the keys from the window as it opens and gives them back as it closes. Heard as the
// window turning inactive and active again, a screen reader reads the whole window once more where only the choice
// was made ("Settings frame. Language & Reading panel. Interface language combo box. English push button.").
TEST(SettingsWindowHeard, ChoosingALanguageLeavesTheWindowActiveThroughout) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    MemorySettingsStore memory;
    AppLanguageSettings language(memory, LocalizationBundle{"/nonexistent/quiverleaf-locale"});
    SettingsWindow window(language, memory,
                          std::make_unique<PageSpeedKeyField>([](auto) {}, [](std::string, auto) {}), [] {});
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    auto* picker = findFirst<Gtk::DropDown>(window, [](Gtk::DropDown&) { return true; });
    ASSERT_NE(picker, nullptr);
    const auto chosen = picker->get_selected();
    picker->grab_focus();
    ASSERT_TRUE(waitUntilSettled(window));

    AccessibleEventsHeard heard({"object:state-changed:active"});
    ASSERT_TRUE(heard.hearAllSentSoFarAndClear(window));
    const auto inTheList = [&] { return Accessibility::focusIsInAPopup(window.gobj()); };
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_space}));
    ASSERT_TRUE(runMainLoopUntil(inTheList)) << "the list never opened";
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Return}));
    ASSERT_TRUE(runMainLoopUntil([&] { return !inTheList(); })) << "the list never closed";
    ASSERT_TRUE(waitUntilSettled(window));
    ASSERT_TRUE(heard.hearAllSentSoFar(window));

    EXPECT_NE(picker->get_selected(), chosen) << "the choice was not made";
    const auto events = heard.events();
    EXPECT_TRUE(std::ranges::none_of(events, [](const HeardEvent& event) { return event.detail == 0; }))
        << std::ranges::count_if(events, [](const HeardEvent& event) { return event.detail == 0; })
        << " times heard inactive";
    window.close();
}

struct OpenSettings {
    MemorySettingsStore memory;
    AppLanguageSettings language{memory, LocalizationBundle{"/nonexistent/quiverleaf-locale"}};
    SettingsWindow window{language, memory,
                          std::make_unique<PageSpeedKeyField>([](auto) {}, [](std::string, auto) {}), [] {}};

    // Shown in front, as a window manager puts it, with the focus where every showing starts.
    bool show() {
        window.present();
        if (!waitUntilDrawn(window)) return false;
        focusWindowSurface(window.gobj());
        return runMainLoopUntil([&] { return window.is_active() && window.get_focus(); }) && waitUntilSettled(window);
    }
};

// Down and Up read on and back through the window's controls, whatever each is: they change none of them. GTK's
// own arrows toggled the lone check box in place, and moved the slider.
TEST(SettingsWindowHeard, DownAndUpReadOnWithoutChangingAControl) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << why;
    OpenSettings settings;
    ASSERT_TRUE(settings.show());
    auto& window = settings.window;
    auto* check = findFirst<Gtk::CheckButton>(window, [](Gtk::CheckButton&) { return true; });
    auto* slider = findFirst<Gtk::Scale>(window, [](Gtk::Scale&) { return true; });
    ASSERT_TRUE(check && slider);
    const auto state = [&] { return std::make_pair(check->get_active(), slider->get_value()); };
    const auto before = state();
    for (Gtk::Widget* control : {static_cast<Gtk::Widget*>(check), static_cast<Gtk::Widget*>(slider)}) {
        for (const unsigned key : {GDK_KEY_Down, GDK_KEY_Up}) {
            control->grab_focus();
            ASSERT_TRUE(pressKeysAndWait({key}));
            EXPECT_EQ(state(), before) << G_OBJECT_TYPE_NAME(control->gobj()) << " changed by " << gdk_keyval_name(key);
            EXPECT_NE(window.get_focus(), control) << G_OBJECT_TYPE_NAME(control->gobj()) << " kept the focus on "
                                                   << gdk_keyval_name(key);
        }
    }
    window.close();
}

// The language note is read with the language's button as the window opens, and not again each time the focus
// comes back to the button (a screen reader reads a control's description at every focus): once heard, the note is
// withdrawn from the button's description, and the next showing gives it back.
TEST(SettingsWindowHeard, TheLanguageNoteIsHeardOnceEachShowing) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:property-change:accessible-description"});
    OpenSettings settings;
    auto& window = settings.window;
    auto* picker = findFirst<Gtk::DropDown>(window, [](Gtk::DropDown&) { return true; });
    ASSERT_NE(picker, nullptr);
    const auto language = Accessibility::nameOf(*picker->get_first_child());
    const std::string note = "English is available now. Automatic follows the system as translations are added.";
    // In the order heard: "focused" with what was read after the name then, or the button's description told anew.
    const auto heardOfTheButton = [&] {
        std::vector<std::string> said;
        for (const auto& event : heard.events()) {
            if (event.name != language) continue;
            if (event.type.ends_with("focused") && event.detail != 0)
                said.push_back("focused: " + event.descriptionOnFocus);
            else if (event.type.ends_with("description"))
                said.push_back("described: " + event.text);
        }
        return said;
    };
    ASSERT_TRUE(settings.show());
    ASSERT_TRUE(heard.hearAllSentSoFar(window));
    // Away and back, by Tab as by Down.
    using Keys = std::vector<unsigned>;
    for (const auto& [away, back] : {std::pair<Keys, Keys>{{GDK_KEY_Tab}, {GDK_KEY_Shift_L, GDK_KEY_Tab}},
                                     std::pair<Keys, Keys>{{GDK_KEY_Down}, {GDK_KEY_Up}}}) {
        ASSERT_TRUE(pressKeysAndWait(away));
        ASSERT_TRUE(pressKeysAndWait(back));
        ASSERT_TRUE(waitUntilSettled(window));
    }
    ASSERT_EQ(window.get_focus(), picker->get_first_child());
    window.hide();
    ASSERT_TRUE(settings.show());
    ASSERT_TRUE(heard.hearAllSentSoFar(window));
    const auto said = heardOfTheButton();
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "focused: " + note);
    const auto withdrawn = std::ranges::find(said, "described: ");
    const auto givenBack = std::find(withdrawn, said.end(), "described: " + note);
    EXPECT_NE(withdrawn, said.end()) << ::testing::PrintToString(said);
    EXPECT_NE(givenBack, said.end()) << ::testing::PrintToString(said);
    window.close();
}

}  // namespace SettingsWindowHeardTests
}  // namespace quiverleaf::testing
