// The invisible marker behind a report row and behind an item nested in a row: an id attached to a widget, so the
// report list can tell where a navigation target sits. The mark is data on the widget, not a widget of its own,
// so it never takes a pointer event from the content it marks and adds nothing to the accessibility tree.
#pragma once

#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf {

class ReaderNestedAnchor {
public:
    // Marks the widget with the id, replacing an earlier mark.
    static void mark(Gtk::Widget& widget, const std::string& id);
    static void unmark(Gtk::Widget& widget);
    static std::optional<std::string> id(const Gtk::Widget& widget);
    // The first widget carrying the id in the subtree of root, root included, depth first in pre-order.
    static Gtk::Widget* find(Gtk::Widget& root, const std::string& id);
};

} // namespace quiverleaf
