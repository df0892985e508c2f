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

// GTK hides the ring of a window a few seconds after the last key press, on a timer of its own. Waits until the timer
// running now has fired; false when none runs.
bool waitForGTKsRingTimer(Gtk::Window& window) {
    GSource* timer = g_main_context_find_source_by_funcs_user_data(nullptr, &g_timeout_funcs, window.gobj());
    if (!timer || g_strcmp0(g_source_get_name(timer), "[gtk] unset_focus_visible") != 0) return false;
    g_source_ref(timer);
    const bool fired = runMainLoopUntil([&] { return g_source_is_destroyed(timer); });
    g_source_unref(timer);
    return fired;
}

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
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Tab}));
    ASSERT_TRUE(runMainLoopUntil([&] { return window.get_focus_visible(); })) << "Tab shows no ring";
    ASSERT_TRUE(waitForGTKsRingTimer(window));
    EXPECT_TRUE(window.get_focus_visible()) << "the ring went while nothing happened";
    EXPECT_TRUE(first.has_focus() || second.has_focus());

    // A key that acts on the focused control, and a wait for what it does.
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Return}));
    ASSERT_TRUE(waitForGTKsRingTimer(window));
    EXPECT_TRUE(window.get_focus_visible()) << "the ring went after Enter";
}

}  // namespace FocusRingTests
}  // namespace quiverleaf::testing
