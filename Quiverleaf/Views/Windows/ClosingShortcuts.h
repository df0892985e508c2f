// The keys that close a secondary window (Settings, Help, About, Privacy & Credits), as on the rest of the desktop.
#pragma once

#include <gtkmm/window.h>

namespace quiverleaf {

// Escape and Ctrl+W close the window, unless the focused control uses the key itself.
void addClosingShortcuts(Gtk::Window& window);

} // namespace quiverleaf
