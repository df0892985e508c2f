// Marks the widget of an item drawn inside a content table with the item's id, so that report navigation can find
// where that item lies. The one place that knows how the marking is made.
#pragma once

#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf {

void markNestedAnchor(Gtk::Widget& widget, const std::string& id);
// The id a widget was marked with, if any.
std::optional<std::string> nestedAnchorID(const Gtk::Widget& widget);

}  // namespace quiverleaf
