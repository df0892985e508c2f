// A group of choices is met as a radio group: one Tab stop, on the choice that is on; the arrow keys move among the
// choices and choose as they go; a click chooses. Real key presses and clicks, through the X server to the window.
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetWaits.h"
#include "Quiverleaf/Views/Foundation/ChoiceGroup.h"

namespace quiverleaf::testing {
namespace ChoiceGroupTests {

class ChoiceGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
        for (const char* label : {"Desktop", "Tablet", "Mobile"}) group.add(label);
        box.append(before);
        box.append(group);
        box.append(after);
        window.set_child(box);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        focusWindowSurface(window.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    }
    void TearDown() override { window.close(); }

    // The label of the focused choice, or what else holds the focus.
    std::string focused() {
        auto* focus = window.get_focus();
        if (auto* choice = dynamic_cast<Gtk::CheckButton*>(focus)) return choice->get_label();
        if (auto* button = dynamic_cast<Gtk::Button*>(focus)) return button->get_label();
        return focus ? "another control" : "nothing";
    }
    std::string chosen() {
        for (auto* choice : group.choices()) {
            if (choice->get_active()) return choice->get_label();
        }
        return "none";
    }

    Gtk::Window window;
    Gtk::Box box;
    Gtk::Button before{"Before"};
    ChoiceGroup group;
    Gtk::Button after{"After"};
};

TEST_F(ChoiceGroupTest, TabStopsOnceOnTheChoiceThatIsOn) {
    group.choices().at(1)->set_active(true);
    const std::vector<unsigned> tab{GDK_KEY_Tab}, shiftTab{GDK_KEY_Shift_L, GDK_KEY_Tab};
    const struct {
        std::vector<unsigned> keys;
        const char* focused;
    } steps[] = {{tab, "Tablet"}, {tab, "After"}, {shiftTab, "Tablet"}, {shiftTab, "Before"}};
    before.grab_focus();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.focused);
        ASSERT_TRUE(pressKeysAndWait(step.keys));
        EXPECT_EQ(focused(), step.focused);
    }
}

TEST_F(ChoiceGroupTest, TheArrowKeysMoveAmongTheChoicesAndChoose) {
    const struct {
        unsigned key;
        const char* now;  // focused and chosen
    } steps[] = {{GDK_KEY_Right, "Tablet"}, {GDK_KEY_Right, "Mobile"}, {GDK_KEY_Left, "Tablet"},
                 {GDK_KEY_Left, "Desktop"}, {GDK_KEY_space, "Desktop"}};
    group.choices().front()->grab_focus();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.now);
        ASSERT_TRUE(pressKeysAndWait({step.key}));
        EXPECT_EQ(focused(), step.now);
        EXPECT_EQ(chosen(), step.now);
    }
}

// The mouse chooses as it did when the choices were toggle buttons.
TEST_F(ChoiceGroupTest, AClickChooses) {
    auto& tablet = *group.choices().at(1);
    double x = 0, y = 0, surfaceX = 0, surfaceY = 0;
    ASSERT_TRUE(tablet.translate_coordinates(window, tablet.get_width() / 2.0, tablet.get_height() / 2.0, x, y));
    gtk_native_get_surface_transform(GTK_NATIVE(window.gobj()), &surfaceX, &surfaceY);
    clickAt(window.gobj(), static_cast<int>(x + surfaceX), static_cast<int>(y + surfaceY));
    EXPECT_TRUE(runMainLoopUntil([&] { return chosen() == "Tablet"; })) << chosen();
    EXPECT_EQ(focused(), "Tablet");
    EXPECT_EQ(tablet.get_state_flags() & Gtk::StateFlags::ACTIVE, Gtk::StateFlags{}) << "drawn pressed after the click";
}

}  // namespace ChoiceGroupTests
}  // namespace quiverleaf::testing
