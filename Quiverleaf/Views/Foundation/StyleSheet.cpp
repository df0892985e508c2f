#include "Quiverleaf/Views/Foundation/StyleSheet.h"

#include <gdkmm/display.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

// Made by glib-compile-resources from resources/style.
void quiverleaf_style_register_resource();

namespace quiverleaf {

namespace {
constexpr const char* kStyleSheetResource = "/org/quiverleaf/Quiverleaf/quiverleaf.css";
}  // namespace

void installStyleSheet() {
    auto display = Gdk::Display::get_default();
    if (!display) return;
    quiverleaf_style_register_resource();
    auto provider = Gtk::CssProvider::create();
    provider->load_from_resource(kStyleSheetResource);
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Selectable texts would otherwise show selected whenever a window gives them the first focus.
    if (auto settings = Gtk::Settings::get_default()) settings->property_gtk_label_select_on_focus() = false;
}

} // namespace quiverleaf
