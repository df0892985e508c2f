// The focus ring of a window driven by the keyboard stays where the keys act, however long the reader waits.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"

namespace quiverleaf::testing {
namespace FocusRingTests {

using namespace std::chrono_literals;

// Longer than GTK lets a ring stay after the last key press.
constexpr auto kLongPause = 4s;

class FocusRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
        box.append(first);
        box.append(second);
        window.set_child(box);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        focusWindowSurface(window.gobj());
        ASSERT_TRUE(runMainLoopUntil([&] { return window.is_active(); }));
    }
    void TearDown() override { window.close(); }

    Gtk::Window window;
    Gtk::Box box;
    Gtk::Button first{"First"};
    Gtk::Button second{"Second"};
};

TEST_F(FocusRingTest, StaysAfterAPauseWhileTheKeyboardWasUsedLast) {
    pressKeys({GDK_KEY_Tab});
    ASSERT_TRUE(runMainLoopUntil([&] { return window.get_focus_visible(); }, 2s)) << "Tab shows no ring";
    runMainLoopUntil([] { return false; }, kLongPause);
    EXPECT_TRUE(window.get_focus_visible()) << "the ring went while nothing happened";
    EXPECT_TRUE(first.has_focus() || second.has_focus());

    // A key that acts on the focused control, and a wait for what it does.
    pressKeys({GDK_KEY_Return});
    runMainLoopUntil([] { return false; }, kLongPause);
    EXPECT_TRUE(window.get_focus_visible()) << "the ring went after Enter";
}

}  // namespace FocusRingTests
}  // namespace quiverleaf::testing
