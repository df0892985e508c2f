/*
 * Hands an address to the desktop's handler for it, with the window around the widget, if there is
 * one, as parent.
 */
#include "Quiverleaf/Views/Report/Panes/OpenInBrowser.h"

#include <gtk/gtk.h>
#include <gtkmm/root.h>
#include <gtkmm/window.h>

namespace quiverleaf {

void openInBrowser(Gtk::Widget& from, const std::string& url) {
    auto* root = from.get_root();
    auto* window = root ? dynamic_cast<Gtk::Window*>(root) : nullptr;
    gtk_show_uri(window ? window->gobj() : nullptr, url.c_str(), GDK_CURRENT_TIME);
}

}  // namespace quiverleaf
