// Work that a widget does between the layout passes of a frame, the one place where content is built over frames.
// Widgets made or let go within a container's allocation leave it unallocated, and the frame would be drawn blank;
// made between two layout passes of the same frame, they are allocated before it is drawn. The frame clock lays a
// frame out again, up to a few times, while a pass asks for another.
#pragma once

#include <chrono>
#include <functional>

#include <gdkmm/frameclock.h>
#include <glibmm/refptr.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class FrameLayoutWork {
public:
    // Work asked for a later frame runs this many pieces a frame at most, however many widgets ask: each piece
    // builds a card, a cell or a row whose text is then laid out in that frame.
    static constexpr int kLaterPiecesPerFrame = 2;

    explicit FrameLayoutWork(std::function<void()> work);
    ~FrameLayoutWork();
    FrameLayoutWork(const FrameLayoutWork&) = delete;
    FrameLayoutWork& operator=(const FrameLayoutWork&) = delete;

    // Follows the frames of the widget's window; while it is mapped, or the work has nowhere to run.
    void attach(Gtk::Widget& widget);
    // Forgets the frames and any request: the widget left the screen.
    void detach();
    // The work runs after the layout pass now under way, or the next one, before the frame is drawn.
    void requestInThisFrame();
    // The work runs in a later frame: once the main loop is idle after the frame being drawn, a frame is asked for
    // whose layout runs it, or a frame after when that one has run its share of such pieces. Nothing happens before
    // that frame, so one step of the main loop builds a few pieces.
    void requestInALaterFrame(Gtk::Widget& widget);
    bool isRequested() const { return requested_ || idle_.connected() || waitingForHold_; }
    // Work for later frames waits this long from now, on the views' scheduler: a screen reader asks the application
    // about a new focus one question at a time, and each question waited for a frame of such work while any was left.
    static void holdLaterWork(std::chrono::milliseconds hold);
    // Whether any widget still has work waiting for a frame: until there is none, what the views show is not
    // all built. Main thread only, as the widgets are.
    static bool anyRequested();

private:
    void run();

    std::function<void()> work_;
    Glib::RefPtr<Gdk::FrameClock> clock_;
    unsigned long handler_ = 0;
    sigc::connection idle_;
    ScheduledTask afterHold_;
    bool waitingForHold_ = false;
    bool requested_ = false;
    // Whether the request is for a later frame, and the widget whose frames run it.
    bool later_ = false;
    Gtk::Widget* laterWidget_ = nullptr;
};

}  // namespace quiverleaf
