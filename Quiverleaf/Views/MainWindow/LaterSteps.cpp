#include "Quiverleaf/Views/MainWindow/LaterSteps.h"

#include <gdkmm/frameclock.h>

namespace quiverleaf {

LaterSteps::~LaterSteps() {
    afterFrame_.disconnect();
    next_.disconnect();
}

void LaterSteps::add(std::function<void()> step) {
    queued_.push_back(std::move(step));
    done_ = false;
    if (started_ && !next_.connected()) start(priority_);
}

void LaterSteps::start(int priority) {
    started_ = true;
    priority_ = priority;
    if (!next_.connected()) next_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &LaterSteps::runNext), priority);
}

void LaterSteps::startAfterFirstFrame(Gtk::Widget& widget) {
    auto clock = widget.get_frame_clock();
    if (!clock || clock->get_frame_counter() > 0) {
        start(Glib::PRIORITY_LOW);
        return;
    }
    // After the widget's own paint handler, which draws the frame; then below the default priority, so that
    // frames and whatever the user does come first.
    afterFrame_ = clock->signal_paint().connect(
        [this] {
            afterFrame_.disconnect();
            start(Glib::PRIORITY_LOW);
        },
        true);
}

bool LaterSteps::runNext() {
    if (!queued_.empty()) {
        auto step = std::move(queued_.front());
        queued_.pop_front();
        step();
        if (!queued_.empty()) return true;
    }
    // This source ends as it returns; a step added meanwhile needs a new one.
    next_ = sigc::connection();
    done_ = true;
    for (auto& next : std::exchange(whenDone_, {})) next();
    return false;
}

void LaterSteps::whenDone(std::function<void()> next) {
    if (done_) next();
    else whenDone_.push_back(std::move(next));
}

} // namespace quiverleaf
