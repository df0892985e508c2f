// Work built over later frames: however many widgets ask at once, each frame runs a few pieces.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "Quiverleaf/Support/MainLoopWait.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Support/ManualScheduler.h"
#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"
#include "Quiverleaf/Views/Foundation/ViewScheduler.h"

namespace quiverleaf::testing {
namespace FrameLayoutWorkTests {

TEST(FrameLayoutWorkTest, PiecesAskedForLaterFramesRunAFewAFrameUntilAllHaveRun) {
    constexpr int kPieces = 7;
    Gtk::Window window;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    window.set_child(*box);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));

    std::map<gint64, int> piecesByFrame;
    std::vector<Gtk::Label*> labels;
    std::vector<std::unique_ptr<FrameLayoutWork>> works;
    for (int piece = 0; piece < kPieces; ++piece) {
        labels.push_back(Gtk::make_managed<Gtk::Label>("piece"));
        box->append(*labels.back());
        works.push_back(std::make_unique<FrameLayoutWork>([&window, &piecesByFrame] {
            ++piecesByFrame[gdk_frame_clock_get_frame_counter(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())))];
        }));
    }
    for (int piece = 0; piece < kPieces; ++piece) works[piece]->requestInALaterFrame(*labels[piece]);
    EXPECT_TRUE(FrameLayoutWork::anyRequested());
    // What the tests wait for before they look at what views built over frames: every piece has run.
    ASSERT_TRUE(waitUntilSettled(window));
    EXPECT_FALSE(FrameLayoutWork::anyRequested());
    int ran = 0;
    for (const auto& [frame, pieces] : piecesByFrame) ran += pieces;
    EXPECT_EQ(ran, kPieces);
    for (const auto& [frame, pieces] : piecesByFrame) EXPECT_LE(pieces, FrameLayoutWork::kLaterPiecesPerFrame) << frame;
    EXPECT_GE(piecesByFrame.size(), static_cast<std::size_t>(kPieces / FrameLayoutWork::kLaterPiecesPerFrame));
    window.close();
}

// While a key's answer is being read, no later-frame piece runs: a screen reader's questions about the new focus
// would each wait for a frame of it. The pieces run once the hold is over.
TEST(FrameLayoutWorkTest, PiecesForLaterFramesWaitWhileHeld) {
    Gtk::Window window;
    auto* label = Gtk::make_managed<Gtk::Label>("piece");
    window.set_child(*label);
    window.present();
    ASSERT_TRUE(waitUntilDrawn(window));

    ManualScheduler clock;
    ViewSchedulerInUse inUse(clock);
    constexpr auto kHold = std::chrono::milliseconds(400);
    int ran = 0;
    FrameLayoutWork work([&ran] { ++ran; });
    FrameLayoutWork::holdLaterWork(kHold);
    FrameLayoutWork::holdLaterWork(kHold / 2);
    work.requestInALaterFrame(*label);
    EXPECT_TRUE(FrameLayoutWork::anyRequested()) << "held work is still asked for";
    clock.advance(kHold - std::chrono::milliseconds(1));
    // Nothing of it waits on the main loop while held: the frames drawn meanwhile run nothing.
    window.queue_draw();
    ASSERT_TRUE(waitUntilDrawn(window));
    EXPECT_EQ(ran, 0) << "the piece ran while held (a shorter hold does not cut a longer one)";
    EXPECT_TRUE(FrameLayoutWork::anyRequested());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(runMainLoopUntil([&] { return ran > 0; })) << "the piece never ran after the hold";
    window.close();
}

}  // namespace FrameLayoutWorkTests
}  // namespace quiverleaf::testing
