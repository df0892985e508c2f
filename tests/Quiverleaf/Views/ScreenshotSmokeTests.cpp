#include "Quiverleaf/Support/WidgetScreenshot.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

namespace quiverleaf::testing {
namespace ScreenshotSmokeTests {

TEST(ScreenshotSmoke, WindowWithLabelIsDrawnAndSaved) {
    Gtk::Window window;
    window.set_default_size(320, 120);
    Gtk::Label label("Quiverleaf draws under a virtual display");
    window.set_child(label);
    window.present();

    ASSERT_TRUE(waitUntilDrawn(window));
    const auto windowFile = saveScreenshot(window, "smoke-window");
    const auto labelFile = saveScreenshot(label, "smoke-label");

    // A capture of one flat colour means nothing was drawn: the label's glyphs add at least a second one.
    EXPECT_GT(distinctColourCount(windowFile), 1u);
    EXPECT_GT(distinctColourCount(labelFile), 1u);
    window.close();
}

TEST(ScreenshotSmoke, HiddenWidgetCannotBeSaved) {
    Gtk::Label label("never shown");
    EXPECT_THROW(saveScreenshot(label, "never-shown"), std::runtime_error);
}

}  // namespace ScreenshotSmokeTests
} // namespace quiverleaf::testing
