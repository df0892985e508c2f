#include "Quiverleaf/Support/WidgetWaits.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"

namespace quiverleaf::testing {

namespace {

void markPainted(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

std::chrono::milliseconds left(std::chrono::steady_clock::time_point deadline) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

} // namespace

bool waitUntilDrawn(Gtk::Widget& widget, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    if (!runMainLoopUntil([&] { return widget.get_mapped(); }, patience)) return false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
    if (!clock) return false;
    bool painted = false;
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(markPainted), &painted);
    gtk_widget_queue_draw(widget.gobj());
    const bool drawn = runMainLoopUntil([&] { return painted; }, left(deadline));
    g_signal_handler_disconnect(clock, handler);
    return drawn;
}

bool waitUntilSettled(Gtk::Widget& widget, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // What was put off to a later turn runs first, then a frame shows it. Work for a later frame runs in that
    // frame's layout, before it is painted: once a frame is painted with none asked for, the last of it is drawn.
    do {
        if (!waitUntilIdle(left(deadline)) || !waitUntilDrawn(widget, left(deadline))) return false;
    } while (FrameLayoutWork::anyRequested());
    return true;
}

} // namespace quiverleaf::testing
