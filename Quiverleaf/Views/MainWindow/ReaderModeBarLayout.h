// The mode bar's two arrangements: one row (the mode group, then the rest stretched to the trailing edge) when its
// natural width fits, otherwise the mode group on a line of its own above the rest.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf {

class ReaderModeBarLayout final : public Gtk::Widget {
public:
    static constexpr int kRowSpacing = 14;
    static constexpr int kLineSpacing = 10;

    // Both children are shown at their natural width; `rest` is stretched to the full width.
    ReaderModeBarLayout(Gtk::Widget& modeGroup, Gtk::Widget& rest);
    ~ReaderModeBarLayout() override;

    // Whether the last allocation used two lines.
    bool narrow() const { return narrow_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int wideWidth() const;
    void releaseChildren();

    Gtk::Widget& modeGroup_;
    Gtk::Widget& rest_;
    bool narrow_ = false;
    bool released_ = false;
};

} // namespace quiverleaf
