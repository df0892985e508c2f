// What part of an item a scroller shows, told to the content that builds itself as it comes into view: a row of
// the report list, a card of a lazy column. The content builds that part as it is mapped, and no more.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf {

// The part of an item about to be shown, in the item's own coordinates, and the item's height as the one showing
// it knows it.
struct ShownPart {
    double top = 0;
    double bottom = 0;
    double itemHeight = 0;

    bool operator==(const ShownPart&) const = default;
};

// Content that builds itself as it comes into view. Told before it is mapped, it builds the part shown at once.
class ShownPartFollower {
public:
    virtual ~ShownPartFollower() = default;
    // The part of the item around the widget that is about to be shown; it holds for the next mapping only.
    virtual void showPart(const ShownPart& part) = 0;
};

// Marks the widget as the follower's own, so that the part shown reaches it; the follower lives as long.
void markShownPartFollower(Gtk::Widget& widget, ShownPartFollower& follower);

// Tells the followers in the item's widgets, the outermost ones, what part of the item is about to be shown; those
// inside them hear it from them as they build.
void tellShownPart(Gtk::Widget& item, const ShownPart& part);

}  // namespace quiverleaf
