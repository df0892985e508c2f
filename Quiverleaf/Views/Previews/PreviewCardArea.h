// The two preview cards side by side when the width offered fits their ideal width, else stacked: the
// search card between its minimum and maximum width, the message card at its fixed width.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf {

class PreviewCardArea : public Gtk::Widget {
public:
    static constexpr int kSearchMinimumWidth = 400;
    static constexpr int kSearchMaximumWidth = 600;
    static constexpr int kMessageWidth = 360;
    static constexpr int kSideBySideSpacing = 28;
    static constexpr int kStackedSpacing = 24;
    static constexpr int kSideBySideWidth = kSearchMinimumWidth + kSideBySideSpacing + kMessageWidth;

    PreviewCardArea(Gtk::Widget& searchCard, Gtk::Widget& messageCard);
    ~PreviewCardArea() override;

    static bool sideBySide(int width) { return width >= kSideBySideWidth; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Frames {
        Gdk::Rectangle search;
        Gdk::Rectangle message;
    };
    Frames frames(int width) const;
    static int heightFor(Gtk::Widget& child, int width);

    Gtk::Widget& searchCard_;
    Gtk::Widget& messageCard_;
};

}  // namespace quiverleaf
