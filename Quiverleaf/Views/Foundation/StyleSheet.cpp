#include "Quiverleaf/Views/Foundation/StyleSheet.h"

#include <set>

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace quiverleaf {

void addStyleSheet(const char* css) {
    static std::set<const char*> added;
    auto display = Gdk::Display::get_default();
    if (!display || added.contains(css)) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    added.insert(css);
}

} // namespace quiverleaf
