// What a screen reader hears as the arrow keys walk the sidebar's panes: from the events this process sends on its
// accessibility bus, heard back by a client of that bus in this very process.
#include <algorithm>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/MainWindow/SidebarPaneList.h"

namespace quiverleaf::testing {
namespace SidebarPanesHeardTests {

using namespace std::chrono_literals;

bool isFocus(const HeardEvent& event) { return event.type.ends_with("focused") && event.detail != 0; }

std::vector<HeardEvent> focuses(AccessibleEventsHeard& heard) {
    std::vector<HeardEvent> found;
    std::ranges::copy_if(heard.events(), std::back_inserter(found), isFocus);
    return found;
}

// Each pane is said by its name as the arrows come to it, the pane in view and every other: none is called "not
// selected", which every pane but the one in view was ("Outline. not selected."), the list making no selection.
TEST(SidebarPanesHeard, ThePanesAreSaidByTheirNamesAloneAsTheArrowsWalkThem) {
    if (const auto why = whyEventsCannotBeHeard()) GTEST_SKIP() << *why;
    ASSERT_TRUE(atspi_init() >= 0 && atspi_get_a11y_bus()) << "the accessibility bus cannot be reached";
    AccessibleEventsHeard heard({"object:state-changed:focused"});

    const std::vector<std::string> titles = {"Overview", "Website Content", "Outline", "Links"};
    Gtk::Window window;
    window.set_title("Panes");
    SidebarPaneList panes;
    for (const auto& title : titles) panes.appendPane(*Gtk::make_managed<Gtk::Label>(title), title);
    panes.setCurrent(1);
    window.set_child(panes);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    // The focus is told of the window in front only, and only once this process is known on the bus.
    focusWindowSurface(window.gobj());
    ASSERT_TRUE(runMainLoopUntil([&] {
        window.unset_focus();
        panes.get_row_at_index(0)->grab_focus();
        return runMainLoopUntil([&] { return !focuses(heard).empty(); }, 200ms);
    }, 20s));

    const struct {
        unsigned key;
        const char* said;
    } moves[] = {{GDK_KEY_Down, "Website Content"}, {GDK_KEY_Down, "Outline"}, {GDK_KEY_Down, "Links"},
                 {GDK_KEY_Up, "Outline"}, {GDK_KEY_Home, "Overview"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.said);
        heard.clear();
        ASSERT_TRUE(pressKeysAndWait({move.key}));
        // The bus may still bring the focus of the move before.
        const auto arrived = [&] {
            const auto found = focuses(heard);
            return std::ranges::find(found, std::string(move.said), &HeardEvent::name) != found.end();
        };
        ASSERT_TRUE(runMainLoopUntil(arrived, 10s)) << "heard only " << [&] {
            std::string names;
            for (const auto& each : focuses(heard)) names += "\"" + each.name + "\" ";
            return names;
        }();
        const auto found = focuses(heard);
        const auto focus = *std::ranges::find(found, std::string(move.said), &HeardEvent::name);
        EXPECT_FALSE(focus.saidNotSelected) << focus.name << " is called not selected";
    }
    window.close();
}

}  // namespace SidebarPanesHeardTests
}  // namespace quiverleaf::testing
