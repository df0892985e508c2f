// The content section's title line: the title and the two checkboxes in one row when they fit, else the title
// above the checkboxes in a row, else above the checkboxes stacked.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf {

class SectionTitleLine final : public Gtk::Widget {
public:
    enum class Layout { row, titleAbove, stacked };

    // The three widgets, usually managed, are owned from here on.
    SectionTitleLine(Gtk::Widget& title, Gtk::Widget& first, Gtk::Widget& second);
    ~SectionTitleLine() override;

    // The layout taken at a width.
    Layout layoutFor(int width) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Size {
        int width = 0;
        int height = 0;
    };
    static Size natural(const Gtk::Widget& widget);
    int height(Layout layout) const;
    void release();

    Gtk::Widget& title_;
    Gtk::Widget& first_;
    Gtk::Widget& second_;
    bool released_ = false;
};

}  // namespace quiverleaf
