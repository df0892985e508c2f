// Work split into steps that each take one turn of the main loop, so that no turn holds the loop long: a window's
// opening, built, realized and shown in turns of their own, and the parts its first frame does not need, built
// behind that frame at low priority, where input never waits behind them.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/widget.h>

namespace quiverleaf {

// Work that runs at most once, whichever asks for it first: its turn among the later steps, or a caller that needs
// its result now.
class OnceStep {
public:
    explicit OnceStep(std::function<void()> work) : work_(std::move(work)) {}
    OnceStep(const OnceStep&) = delete;
    OnceStep& operator=(const OnceStep&) = delete;

    void run() {
        // Taken out first: the work may ask for itself again while it runs.
        if (auto work = std::exchange(work_, nullptr)) work();
    }
    bool done() const { return !work_; }

private:
    std::function<void()> work_;
};

class LaterSteps {
public:
    LaterSteps() = default;
    ~LaterSteps();
    LaterSteps(const LaterSteps&) = delete;
    LaterSteps& operator=(const LaterSteps&) = delete;

    // Queues a step; one added while the steps run gets its turn after the others.
    void add(std::function<void()> step);
    // Queues a step that runs the once-work, which must outlive this queue; a turn that finds it done does nothing.
    void add(OnceStep& step) {
        add([&step] { step.run(); });
    }
    // One step per idle turn of the main loop at the priority.
    void start(int priority);
    // At low priority after the widget's first drawn frame (at once when it has drawn one or has no frame clock).
    void startAfterFirstFrame(Gtk::Widget& widget);
    bool pending() const { return !queued_.empty(); }
    // Runs `next` once every step has had its turn: at once when they have.
    void whenDone(std::function<void()> next);

private:
    bool runNext();

    std::deque<std::function<void()>> queued_;
    std::vector<std::function<void()>> whenDone_;
    int priority_ = Glib::PRIORITY_LOW;
    bool started_ = false;
    bool done_ = false;
    sigc::connection afterFrame_;
    sigc::connection next_;
};

} // namespace quiverleaf
