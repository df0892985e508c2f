// What a screen reader hears as a language is chosen in Settings, from the events this process sends on its
// accessibility bus, heard back by a client of that bus in this very process.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>

#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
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

}  // namespace SettingsWindowHeardTests
}  // namespace quiverleaf::testing
