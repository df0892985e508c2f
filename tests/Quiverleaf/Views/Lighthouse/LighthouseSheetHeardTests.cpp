// What a screen reader hears as the Lighthouse sheet opens, from the events this process sends on its accessibility
// bus, heard back by a client of that bus in this very process.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/button.h>

#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Lighthouse/LighthouseView.h"

namespace quiverleaf::testing {
namespace LighthouseSheetHeardTests {

using namespace std::chrono_literals;

// What GTK held back until a control's first focus comes in the turns after the focus, with the news our own timers
// tell once it has been read (Announcer); nothing says when the last of it has come, so the test listens this long.
constexpr auto kWhatComesAfterAFocus = 1500ms;

struct NoDialogs final : FileDialogs {
    void chooseSaveLocation(SaveDialogRequest, Chosen chosen) override { chosen(std::nullopt); }
    void chooseFileToOpen(OpenDialogRequest, Chosen chosen) override { chosen(std::nullopt); }
};
struct NoClipboard final : Clipboard {
    void setText(const std::string&) override {}
};

// The sheet opens on the chosen device: it is heard as a checked radio button once, with the focus and the notice;
// "Run Lighthouse" says no notice. A check or a description told after the focus is said again ("selected radio
// button", then "selected"; the notice twice).
TEST(LighthouseSheetHeard, TheChosenDeviceAndRunAreToldBeforeTheFocusComes) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused", "object:state-changed:checked",
                                 "object:property-change:accessible-description"});
    // In the order heard: "focused" or "checked" as they turn on, and "described". Of the sheet's controls only the
    // chosen device turns checked, and it alone says the notice. (The sheet's objects may no longer answer for their role by the time
    // they are heard here, so the events are told apart by their kind alone.)
    const auto deviceEvents = [&] {
        std::vector<std::string> said;
        for (const auto& event : heard.events()) {
            if (event.type.ends_with("description")) {
                if (event.text.find("Run a Chrome lab audit") != std::string::npos) said.push_back("described");
            }
            else if (event.detail != 0) said.push_back(event.type.ends_with("focused") ? "focused" : "checked");
        }
        return said;
    };

    Gtk::Window parent;
    parent.set_default_size(800, 600);
    parent.present();
    ASSERT_TRUE(waitUntilDrawn(parent));
    auto scheduler = std::make_shared<MainLoopScheduler>();
    NoClipboard clipboard;
    NoDialogs dialogs;
    auto model = std::make_unique<LighthouseAuditModel>(
        scheduler, "https://example.com/", [](auto&&...) {}, [](auto done) { done(std::optional<std::string>{}); });
    LighthouseView sheet(parent, std::move(model), clipboard, dialogs);
    sheet.present();
    ASSERT_TRUE(waitUntilDrawn(sheet));
    // The focus is told of the window in front only, as a window manager puts it there.
    focusWindowSurface(sheet.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return std::ranges::count(deviceEvents(), "focused") > 0; }, 20s));
    runMainLoopUntil([] { return false; }, kWhatComesAfterAFocus);

    const auto afterTheFocus = [&](const char* kind) {
        const auto events = deviceEvents();
        const auto focused = std::find(events.rbegin(), events.rend(), "focused");
        return std::count(events.rbegin(), focused, kind);
    };
    EXPECT_EQ(afterTheFocus("checked"), 0) << ::testing::PrintToString(deviceEvents());

    auto* run = findFirst<Gtk::Button>(sheet, [](Gtk::Button& button) { return button.get_label() == "Run Lighthouse"; });
    ASSERT_NE(run, nullptr);
    heard.clear();
    run->grab_focus();
    ASSERT_TRUE(runMainLoopUntil([&] { return std::ranges::count(deviceEvents(), "focused") > 0; }, 20s));
    runMainLoopUntil([] { return false; }, kWhatComesAfterAFocus);
    EXPECT_EQ(afterTheFocus("described"), 0) << ::testing::PrintToString(deviceEvents());
    sheet.hide();
    parent.close();
}

}  // namespace LighthouseSheetHeardTests
}  // namespace quiverleaf::testing
