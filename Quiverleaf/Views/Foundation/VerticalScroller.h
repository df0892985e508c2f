// A container that scrolls its content vertically, whatever widget it is: a scrolled window's viewport or a list
// of our own. Content that builds itself as it comes into view follows the scroll through it, and keeps what the
// reader looks at in place by moving the scroll when content above grows.
#pragma once

#include <glibmm/refptr.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/widget.h>

namespace quiverleaf {

class VerticalScroller {
public:
    virtual ~VerticalScroller() = default;
    virtual Glib::RefPtr<Gtk::Adjustment> verticalAdjustment() const = 0;
};

// The vertical adjustment of the widget when it scrolls its content (a Gtk::Scrollable or a VerticalScroller);
// none otherwise.
Glib::RefPtr<Gtk::Adjustment> verticalAdjustmentOf(Gtk::Widget& widget);

}  // namespace quiverleaf
