// What the main window's source files share.
#pragma once

#include <string>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf::MainWindowSupport {

inline std::string tr(const std::string& key) { return L10n::string(key); }

// A visibility set again to its own value still makes GTK queue a layout.
inline void setVisibleIfChanged(Gtk::Widget& widget, bool visible) {
    if (widget.get_visible() != visible) widget.set_visible(visible);
}

} // namespace quiverleaf::MainWindowSupport
