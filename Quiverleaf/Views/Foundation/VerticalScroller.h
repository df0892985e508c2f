// A container that scrolls its content vertically, whatever widget it is: a scrolled window's viewport or a list
// of our own. Content that builds itself as it comes into view follows the scroll through it, and keeps what the
// reader looks at in place by moving the scroll when content above grows.
#pragma once

#include <optional>

#include <glibmm/refptr.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/widget.h>

namespace quiverleaf {

class VerticalScroller {
public:
    // While a scroller builds one of its items, the part of that item it is about to show, in the item's own
    // coordinates, and the item's height as the scroller knows it: content that builds itself need not build
    // what lies far from that part.
    struct ShownPart {
        double top = 0;
        double bottom = 0;
        double itemHeight = 0;
    };

    virtual ~VerticalScroller() = default;
    virtual Glib::RefPtr<Gtk::Adjustment> verticalAdjustment() const = 0;
    virtual std::optional<ShownPart> shownPartOfItemBeingBuilt() const { return std::nullopt; }
};

// The vertical adjustment of the widget when it scrolls its content (a Gtk::Scrollable or a VerticalScroller);
// none otherwise.
Glib::RefPtr<Gtk::Adjustment> verticalAdjustmentOf(Gtk::Widget& widget);

}  // namespace quiverleaf
