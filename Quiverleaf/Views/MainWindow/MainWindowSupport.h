// What the main window's source files share.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf::MainWindowSupport {

// A visibility set again to its own value still makes GTK queue a layout.
inline void setVisibleIfChanged(Gtk::Widget& widget, bool visible) {
    if (widget.get_visible() != visible) widget.set_visible(visible);
}

} // namespace quiverleaf::MainWindowSupport
