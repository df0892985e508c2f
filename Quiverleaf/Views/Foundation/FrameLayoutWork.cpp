#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>

namespace quiverleaf {

FrameLayoutWork::FrameLayoutWork(std::function<void()> work) : work_(std::move(work)) {}

FrameLayoutWork::~FrameLayoutWork() { detach(); }

void FrameLayoutWork::attach(Gtk::Widget& widget) {
    auto clock = widget.get_frame_clock();
    if (!clock || clock == clock_) return;
    detach();
    clock_ = clock;
    // After the window's own layout of the frame.
    handler_ = g_signal_connect_after(clock_->gobj(), "layout",
                                      G_CALLBACK(+[](GdkFrameClock*, gpointer self) { static_cast<FrameLayoutWork*>(self)->run(); }),
                                      this);
}

void FrameLayoutWork::detach() {
    idle_.disconnect();
    requested_ = false;
    // A clock whose window went has dropped its handlers already.
    if (clock_ && handler_ && g_signal_handler_is_connected(clock_->gobj(), handler_))
        g_signal_handler_disconnect(clock_->gobj(), handler_);
    handler_ = 0;
    clock_.reset();
}

void FrameLayoutWork::requestInThisFrame() {
    if (!clock_) return;
    requested_ = true;
    clock_->request_phase(Gdk::FrameClock::Phase::LAYOUT);
}

void FrameLayoutWork::requestInALaterFrame(Gtk::Widget& widget) {
    if (isRequested()) return;
    idle_ = Glib::signal_idle().connect(
        [this, &widget] {
            attach(widget);
            requestInThisFrame();
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void FrameLayoutWork::run() {
    if (!requested_) return;
    requested_ = false;
    work_();
}

}  // namespace quiverleaf
