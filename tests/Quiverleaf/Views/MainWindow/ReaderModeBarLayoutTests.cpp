/*
 * Checks when the mode bar's layout puts its two children on one row and when it stacks them. The
 * first test gives it boxes of fixed size, so that the wrapping width and each child's position
 * can be worked out exactly. The second finds the same layout inside a real main window, at a
 * narrow and a wide size, and saves a screenshot of each.
 */
#include "Quiverleaf/Views/MainWindow/ReaderModeBarLayout.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"

namespace quiverleaf::testing {
namespace ReaderModeBarLayoutTests {

TEST(ReaderModeBarLayout, WrapsTheRestBelowTheModeGroupWhenOneRowDoesNotFit) {
    // Mode group 300 wide, the rest 200: one row needs 300 + 14 + 200.
    struct Case {
        int width;
        bool narrow;
    };
    // 513 and 514 lie on either side of the limit: 300 + 14 + 200 = 514 just fits, and one pixel
    // less wraps.
    for (const Case& c : {Case{400, true}, Case{513, true}, Case{514, false}, Case{800, false}}) {
        Gtk::Window window;
        auto* mode = Gtk::make_managed<Gtk::Box>();
        auto* rest = Gtk::make_managed<Gtk::Box>();
        mode->set_size_request(300, 30);
        rest->set_size_request(200, 24);
        auto* layout = Gtk::make_managed<ReaderModeBarLayout>(*mode, *rest);
        window.set_child(*layout);
        window.set_default_size(c.width, -1);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        // The expected positions hold only if the window really got the width asked for, so any
        // other width ends the test here.
        ASSERT_EQ(layout->get_width(), c.width);
        EXPECT_EQ(layout->narrow(), c.narrow) << c.width;
        const auto modeBox = mode->get_allocation();
        const auto restBox = rest->get_allocation();
        EXPECT_EQ(modeBox.get_x(), 0);
        EXPECT_EQ(modeBox.get_width(), 300);
        if (c.narrow) {
            EXPECT_EQ(restBox.get_x(), 0) << c.width;
            EXPECT_EQ(restBox.get_y(), 30 + ReaderModeBarLayout::kLineSpacing) << c.width;
            EXPECT_EQ(restBox.get_width(), c.width);
            EXPECT_EQ(layout->get_height(), 30 + ReaderModeBarLayout::kLineSpacing + 24);
        } else {
            EXPECT_EQ(restBox.get_x(), 300 + ReaderModeBarLayout::kRowSpacing) << c.width;
            // (30 - 24) / 2 = 3.
            EXPECT_EQ(restBox.get_y(), 3);  // centred on the row
            // The rest takes all the width left over: at 800 it starts at 314 and is 486 wide, not
            // the 200 it requested.
            EXPECT_EQ(restBox.get_x() + restBox.get_width(), c.width);  // reaches the trailing edge
            EXPECT_EQ(layout->get_height(), 30);
        }
        window.destroy();
    }
}

TEST(ReaderModeBarLayout, TheSmallestMainWindowWrapsTheModeBar) {
    MemorySettingsStore settings;
    BookmarkStore bookmarks(settings);
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    for (const auto& [width, name] : {std::pair{820, "main-window-narrow"}, std::pair{1400, "main-window-wide"}}) {
        MainWindow window(MainWindow::Shared{bookmarks, settings, images, pool->lane({.running = 1}), {}, {}});
        window.set_default_size(width, 600);
        window.present();
        ASSERT_TRUE(waitUntilDrawn(window));
        // The cast gives null if the bar's first child is of another type, and the assertion then
        // stops the test before the pointer is used.
        auto* layout = dynamic_cast<ReaderModeBarLayout*>(window.modeBar().get_first_child());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->narrow(), width == 820) << width;
        ASSERT_TRUE(waitUntilSettled(window));
        saveScreenshot(window, name);
        window.close();
    }
}

}  // namespace ReaderModeBarLayoutTests
} // namespace quiverleaf::testing
