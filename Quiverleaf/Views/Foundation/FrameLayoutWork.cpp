#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"

#include "Quiverleaf/Views/Foundation/ViewScheduler.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace quiverleaf {

namespace {

// The pieces of later-frame work run in the frame being laid out.
struct FramePieces {
    GdkFrameClock* clock = nullptr;
    gint64 frame = -1;
    int pieces = 0;
};

bool takeLaterPiece(GdkFrameClock* clock) {
    static FramePieces count;
    const auto frame = gdk_frame_clock_get_frame_counter(clock);
    if (count.clock != clock || count.frame != frame) count = {clock, frame, 0};
    if (count.pieces >= FrameLayoutWork::kLaterPiecesPerFrame) return false;
    ++count.pieces;
    return true;
}

// Until when later-frame work waits, on the views' clock; a hold on a clock no longer in use is over.
struct Hold {
    const Scheduler* clock = nullptr;
    Clock::TimePoint until;
};

Hold& laterWorkHold() {
    static Hold held;
    return held;
}

Clock::Duration heldFor() {
    const auto& held = laterWorkHold();
    if (held.clock != &viewScheduler()) return Clock::Duration::zero();
    return held.until - viewScheduler().now();
}

std::unordered_set<const FrameLayoutWork*>& everyWork() {
    static std::unordered_set<const FrameLayoutWork*> all;
    return all;
}

}  // namespace

FrameLayoutWork::FrameLayoutWork(std::function<void()> work) : work_(std::move(work)) { everyWork().insert(this); }

FrameLayoutWork::~FrameLayoutWork() {
    detach();
    everyWork().erase(this);
}

bool FrameLayoutWork::anyRequested() {
    for (const auto* work : everyWork()) {
        if (work->isRequested()) return true;
    }
    return false;
}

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
    afterHold_.cancel();
    waitingForHold_ = false;
    requested_ = false;
    later_ = false;
    laterWidget_ = nullptr;
    // A clock whose window went has dropped its handlers already.
    if (clock_ && handler_ && g_signal_handler_is_connected(clock_->gobj(), handler_))
        g_signal_handler_disconnect(clock_->gobj(), handler_);
    handler_ = 0;
    clock_.reset();
}

void FrameLayoutWork::requestInThisFrame() {
    if (!clock_) return;
    requested_ = true;
    later_ = false;
    clock_->request_phase(Gdk::FrameClock::Phase::LAYOUT);
}

void FrameLayoutWork::holdLaterWork(std::chrono::milliseconds hold) {
    const auto until = viewScheduler().now() + hold;
    // A shorter hold does not cut a longer one short.
    if (heldFor() <= Clock::Duration::zero() || until > laterWorkHold().until)
        laterWorkHold() = {&viewScheduler(), until};
}

void FrameLayoutWork::requestInALaterFrame(Gtk::Widget& widget) {
    if (isRequested()) return;
    if (const auto wait = heldFor(); wait > Clock::Duration::zero()) {
        waitingForHold_ = true;
        afterHold_ = viewScheduler().schedule(wait, [this, &widget] {
            waitingForHold_ = false;
            requestInALaterFrame(widget);
        });
        return;
    }
    idle_ = Glib::signal_idle().connect(
        [this, &widget] {
            attach(widget);
            requestInThisFrame();
            later_ = true;
            laterWidget_ = &widget;
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void FrameLayoutWork::run() {
    if (!requested_) return;
    requested_ = false;
    if (std::exchange(later_, false) && !takeLaterPiece(clock_->gobj())) {
        // This frame has run its share: on in the next.
        if (auto* widget = std::exchange(laterWidget_, nullptr)) requestInALaterFrame(*widget);
        return;
    }
    work_();
}

}  // namespace quiverleaf
