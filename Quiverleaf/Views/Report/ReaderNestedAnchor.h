// The invisible marker behind a report row and behind an item nested in a row: an id attached to a widget, so the
// report list can tell where a navigation target sits. The mark is data on the widget, not a widget of its own,
// so it never takes a pointer event from the content it marks and adds nothing to the accessibility tree.
#pragma once

#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf {

// Content that builds itself as it comes into view answers for the anchors its items carry, built or not: a
// search for an anchor then looks only into the item that holds it, never through the widgets of the others.
class NestedAnchorHolder {
public:
    virtual ~NestedAnchorHolder() = default;
    struct Held {
        // The built widget of the item carrying the id, to look further into; none while the item is not built.
        Gtk::Widget* built = nullptr;
        // Where the item not built yet is expected, in the holder's own coordinates.
        graphene_rect_t expected{};
    };
    // The item carrying the id; none when no item holds it.
    virtual std::optional<Held> heldAnchor(const std::string& id) const = 0;
};

class ReaderNestedAnchor {
public:
    // Marks the widget with the id, replacing an earlier mark.
    static void mark(Gtk::Widget& widget, const std::string& id);
    static void unmark(Gtk::Widget& widget);
    static std::optional<std::string> id(const Gtk::Widget& widget);
    // The first widget carrying the id in the subtree of root, root included, depth first in pre-order; inside a
    // holder, only in the item that holds the id.
    static Gtk::Widget* find(Gtk::Widget& root, const std::string& id);
    // Where an anchor not built yet is expected under root: the widget that will build it and the place in it.
    struct Expected {
        Gtk::Widget* holder;
        graphene_rect_t rect;
    };
    static std::optional<Expected> findUnbuilt(Gtk::Widget& root, const std::string& id);
    // Marks the widget as the one answering for the anchors of its items; the holder lives as long.
    static void markHolder(Gtk::Widget& widget, const NestedAnchorHolder& holder);
};

} // namespace quiverleaf
