// Scrolls its one child sideways, with a horizontal scrollbar while the child is wider than the space it gets, and
// is as tall as the child. Only sideways motion is its own: a vertical wheel turn or touchpad stroke goes on to
// whatever scrolls around it. A scrolled window takes every wheel event that reaches it, even one it cannot use,
// so a wide table inside a scrolling report would stop the report's wheel wherever the pointer rests on it.
// Shift turns the wheel sideways, and the focus moving onto a control inside brings it into view. Set right to left,
// it shows its child's right end first.
#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/widget.h>

namespace quiverleaf {

class SidewaysScroller final : public Gtk::Widget {
public:
    // The child, usually managed, is owned from here on.
    explicit SidewaysScroller(Gtk::Widget& child);
    ~SidewaysScroller() override;

    const Glib::RefPtr<Gtk::Adjustment>& adjustment() const { return adjustment_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void root_vfunc() override;
    void unroot_vfunc() override;

private:
    int childNaturalWidth() const;
    int scrollbarHeight(int width) const;
    // Whether the motion was sideways and taken.
    bool scroll(double dx, double dy, bool wheelNotches, bool shifted);
    void revealFocus();
    void stopFollowingFocus();
    void release();

    Gtk::Widget& child_;
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    Gtk::Scrollbar scrollbar_;
    bool configuring_ = false;
    double fromRightEnd_ = 0;  // how far the view stands from the child's right end
    bool released_ = false;
    GObject* focusRoot_ = nullptr;
    unsigned long focusHandler_ = 0;
};

}  // namespace quiverleaf
