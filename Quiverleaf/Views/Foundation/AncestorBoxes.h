// The boxes that hold a widget on screen, for content that builds the part of itself a scroller shows.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Foundation/ListExtents.h"

namespace quiverleaf {

// What an ancestor knows it shows already, in its own coordinates; none when it does not know.
using KnownShownPart = std::function<std::optional<AxisSpan>(const Gtk::Widget& ancestor)>;

// Each ancestor's own box along the vertical axis in the widget's coordinates, nearest first, up to `last` (included)
// or the root; an ancestor whose shown part is known gives that part instead, and the walk ends there. None when a
// widget on the way is not placed. Measure with shownPartThrough.
std::optional<std::vector<AxisSpan>> ancestorBoxes(Gtk::Widget& widget, const Gtk::Widget* last,
                                                   const KnownShownPart& known = nullptr);

}  // namespace quiverleaf
