// The main window's loading bar: its block goes to and fro, and the window draws only when it moves.
#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/window.h>

#include <cmath>
#include <vector>

#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/MainWindow/LoadingBar.h"

namespace quiverleaf::testing {
namespace {

TEST(LoadingBar, TheBlockGoesToTheEndAndBackAndTheBarShowsOnlyWhileRunning) {
    LoadingBar bar;
    EXPECT_FALSE(bar.get_visible());
    bar.setRunning(true);
    EXPECT_TRUE(bar.get_visible());
    std::vector<double> positions;
    for (int step = 0; step < 10; ++step) {
        bar.advance();
        positions.push_back(std::round(bar.blockStart() * 10) / 10);
    }
    EXPECT_EQ(positions, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.7, 0.6}));
    bar.setRunning(false);
    EXPECT_FALSE(bar.get_visible());
    EXPECT_FALSE(bar.running());
}

// A bar that moved every frame drew the whole window again on every frame, for as long as a load took.
TEST(LoadingBar, TheWindowDrawsOnlyWhenTheBlockMoves) {
    Gtk::Window window;
    LoadingBar bar;
    window.set_child(bar);
    window.set_default_size(400, 40);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    bar.setRunning(true);
    int paints = 0;
    auto clock = window.get_frame_clock();
    ASSERT_TRUE(clock);
    auto counting = clock->signal_paint().connect([&paints] { ++paints; });
    int moves = 0;
    double last = bar.blockStart();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            if (bar.blockStart() != last) {
                last = bar.blockStart();
                ++moves;
            }
            return moves >= 5;
        },
        std::chrono::seconds(30)));
    counting.disconnect();
    // One paint a move, and a few for showing the bar and for the toolkit's own needs.
    EXPECT_LE(paints, 2 * moves + 3) << "moves: " << moves;
    window.set_visible(false);
}

}  // namespace
}  // namespace quiverleaf::testing
