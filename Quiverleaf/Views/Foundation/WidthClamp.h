// Holds one child at most a given width, centred (or at the child's leading edge) in whatever width it is given;
// narrower, the child narrows too. A child narrower still than that column stands at the column's leading edge.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf {

// Where a child stands across `available` width: in a column at most `maximumWidth` wide, centred or at the leading
// edge, the child at most `childMaximumWidth` wide at the column's leading edge, and never under its minimum.
struct ClampedSpan {
    int x = 0;
    int width = 0;
};
ClampedSpan clampedSpan(int available, int childMinimum, int maximumWidth, int childMaximumWidth, Gtk::Align placement,
                        bool fromTheRight);

class WidthClamp final : public Gtk::Widget {
public:
    // The child, usually managed, is owned from here on.
    WidthClamp(Gtk::Widget& child, int maximumWidth, Gtk::Align placement = Gtk::Align::CENTER,
               int childMaximumWidth = -1);
    ~WidthClamp() override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int childWidth(int available) const;
    void releaseChild();

    Gtk::Widget& child_;
    int maximumWidth_;
    Gtk::Align placement_;
    int childMaximumWidth_;
    bool released_ = false;
};

} // namespace quiverleaf
