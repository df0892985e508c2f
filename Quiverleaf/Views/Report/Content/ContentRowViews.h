// The widgets of the Website Content section's items: block rows, image rows and content tables, drawn from the
// values the model layer computed. Every action goes back through the reader model.
#pragma once

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "Quiverleaf/Views/Report/Content/ContentRowEnvironment.h"

namespace quiverleaf {

namespace ContentRowViews {

// A managed widget for one item with its outer spacing; an item inside a table is noted as a nested anchor.
Gtk::Widget* item(const ContentItemView& item, const ContentRowEnvironment& environment);
// The same for an item the widget may keep rather than copy: a table of thousands of lines is shared with it.
Gtk::Widget* item(const std::shared_ptr<const ContentItemView>& item, const ContentRowEnvironment& environment);

}  // namespace ContentRowViews

}  // namespace quiverleaf
