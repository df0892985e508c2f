#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

namespace quiverleaf::Accessibility {

namespace {
GObject* objectOf(const Gtk::Widget& widget) { return G_OBJECT(const_cast<GtkWidget*>(widget.gobj())); }
}  // namespace

void WidgetText::set(Gtk::Widget& widget, const std::string& text) const {
    g_object_set_data_full(objectOf(widget), key_, new std::string(text),
                           [](gpointer kept) { delete static_cast<std::string*>(kept); });
}

void WidgetText::clear(Gtk::Widget& widget) const { g_object_set_data(objectOf(widget), key_, nullptr); }

const std::string* WidgetText::find(const Gtk::Widget& widget) const {
    return static_cast<const std::string*>(g_object_get_data(objectOf(widget), key_));
}

std::string WidgetText::valueOrEmpty(const Gtk::Widget& widget) const {
    const auto* kept = find(widget);
    return kept ? *kept : std::string();
}

void WidgetMark::set(Gtk::Widget& widget) const { g_object_set_data(objectOf(widget), key_, GINT_TO_POINTER(1)); }

bool WidgetMark::isOn(const Gtk::Widget& widget) const { return g_object_get_data(objectOf(widget), key_) != nullptr; }

}  // namespace quiverleaf::Accessibility
