// The main window's loading bar: its block goes to and fro, and the window draws only when it moves.
#include <gtest/gtest.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cmath>
#include <vector>

#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/MainWindow/LoadingBar.h"

namespace quiverleaf::testing {
namespace {

bool hiddenFromScreenReaders(LoadingBar& bar) {
    char* mismatch = gtk_test_accessible_check_state(GTK_ACCESSIBLE(bar.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE);
    const bool hidden = mismatch == nullptr;
    g_free(mismatch);
    return hidden;
}

TEST(LoadingBar, TheBlockGoesToTheEndAndBackAndTheBarShowsOnlyWhileRunning) {
    LoadingBar bar;
    EXPECT_TRUE(hiddenFromScreenReaders(bar));
    bar.setRunning(true);
    EXPECT_FALSE(hiddenFromScreenReaders(bar));
    std::vector<double> positions;
    for (int step = 0; step < 10; ++step) {
        bar.advance();
        positions.push_back(std::round(bar.blockStart() * 10) / 10);
    }
    EXPECT_EQ(positions, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.7, 0.6}));
    bar.setRunning(false);
    EXPECT_TRUE(hiddenFromScreenReaders(bar));
    EXPECT_FALSE(bar.running());
}

// What lies below the bar stays where it is as a load starts and ends: the report moved by the bar's height.
TEST(LoadingBar, AnIdleBarKeepsItsPlaceSoThatWhatLiesBelowDoesNotMove) {
    Gtk::Window window;
    Gtk::Box column(Gtk::Orientation::VERTICAL);
    LoadingBar bar;
    Gtk::Label below("Report");
    column.append(bar);
    column.append(below);
    window.set_child(column);
    window.set_default_size(400, 80);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));
    const auto topOfBelow = [&] {
        waitUntilDrawn(window);
        const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
        graphene_point_t point;
        EXPECT_TRUE(gtk_widget_compute_point(GTK_WIDGET(below.gobj()), GTK_WIDGET(column.gobj()), &origin, &point));
        return point.y;
    };
    const float idle = topOfBelow();
    bar.setRunning(true);
    EXPECT_EQ(topOfBelow(), idle);
    bar.setRunning(false);
    EXPECT_EQ(topOfBelow(), idle);
    EXPECT_EQ(bar.get_height(), LoadingBar::kHeight);
    window.set_visible(false);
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
