// A deferred part is built in the frame that first shows it, or in a later one when the view does not reach it.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/DeferredPart.h"

namespace quiverleaf::testing {
namespace DeferredPartTests {

using namespace std::chrono_literals;

// Whether the part was built when the window's first frame was painted.
bool builtAtFirstPaint(Gtk::Window& window, const DeferredPart& part) {
    bool painted = false, built = false;
    window.present();
    EXPECT_TRUE(runMainLoopUntil([&] { return window.get_frame_clock() != nullptr; }));
    auto connection = window.get_frame_clock()->signal_paint().connect(
        [&] {
            if (painted) return;
            painted = true;
            built = part.isBuilt();
        },
        true);
    EXPECT_TRUE(runMainLoopUntil([&] { return painted; }));
    connection.disconnect();
    return built;
}

TEST(DeferredPart, BuiltInTheFirstFrameOnlyWhereTheViewReachesIt) {
    struct Case {
        const char* name;
        bool scrolled;
        int above;  // height of what lies above the part in the scrolled content
        bool builtAtFirstPaint;
    };
    const Case cases[] = {
        {"within the view", true, 100, true},
        {"below the view's edge", true, 2000, false},
        {"outside a scroller", false, 2000, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Gtk::Window window;
        window.set_default_size(400, 300);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        auto* above = Gtk::make_managed<Gtk::Box>();
        above->set_size_request(-1, test.above);
        column->append(*above);
        Gtk::Label* built = nullptr;
        auto* part = Gtk::make_managed<DeferredPart>([&] {
            built = Gtk::make_managed<Gtk::Label>("The part's text");
            return built;
        });
        column->append(*part);
        if (test.scrolled) {
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_child(*column);
            window.set_child(*scroller);
        } else {
            window.set_child(*column);
        }
        EXPECT_EQ(builtAtFirstPaint(window, *part), test.builtAtFirstPaint);
        // Whether or not the view reaches it, a later frame builds it, and it takes its child's height.
        ASSERT_TRUE(runMainLoopUntil([&] { return part->isBuilt(); }));
        ASSERT_TRUE(waitUntilDrawn(window));
        EXPECT_EQ(built->get_parent(), part);
        EXPECT_GT(part->get_height(), 0);
        window.close();
    }
}

}  // namespace DeferredPartTests
}  // namespace quiverleaf::testing
