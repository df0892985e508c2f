// The main window's sign that a page is loading: a block that goes to and fro along a thin trough, moved a few times
// a second. The toolkit's progress bar moves its block on every frame, and every frame draws the whole window again:
// with software rendering that kept the window, and a screen reader waiting on its answers, busy for as long as a
// page and its capture took.
#pragma once

#include <chrono>

#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

namespace quiverleaf {

class LoadingBar final : public Glib::ExtraClassInit, public Gtk::Widget {
public:
    static constexpr std::chrono::milliseconds kStepInterval{200};
    // Of the trough's width: how wide the block is, and how far it moves at each step; the steps from one end
    // to the other.
    static constexpr double kBlockWidth = 0.2;
    static constexpr double kStep = 0.1;
    static constexpr int kSteps = 8;
    static constexpr int kHeight = 4;

    LoadingBar();
    ~LoadingBar() override;

    // Drawn and moving while running; an empty strip of its height otherwise.
    void setRunning(bool running);
    bool running() const { return timer_.connected(); }
    // Where the block starts, as a fraction of the trough's width.
    double blockStart() const { return kStep * position_; }
    // Moves the block one step on; the bar's own timer calls it while running.
    void advance();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    static void classInit(void* gClass, void* classData);

    sigc::connection timer_;
    int position_ = 0;  // in steps from the start
    bool forward_ = true;
};

} // namespace quiverleaf
