/*
 * Each call wraps the key in a fresh KeptOnObject, so a WidgetText or WidgetMark holds nothing but
 * its key and one constant serves every widget.
 */
#include "Quiverleaf/Views/Foundation/AccessibleWidgetData.h"

#include "Quiverleaf/Platform/KeptOnObject.h"

namespace quiverleaf::Accessibility {

void WidgetText::set(Gtk::Widget& widget, const std::string& text) const {
    KeptOnObject<std::string>(key_).set(widget, text);
}

void WidgetText::clear(Gtk::Widget& widget) const { KeptOnObject<std::string>(key_).clear(widget); }

const std::string* WidgetText::find(const Gtk::Widget& widget) const {
    return KeptOnObject<std::string>(key_).find(widget);
}

// A text never kept and one kept empty look the same here; find tells them apart.
std::string WidgetText::valueOrEmpty(const Gtk::Widget& widget) const {
    const auto* kept = find(widget);
    return kept ? *kept : std::string();
}

void WidgetMark::set(Gtk::Widget& widget) const { KeptOnObject<bool>(key_).set(widget, true); }

void WidgetMark::clear(Gtk::Widget& widget) const { KeptOnObject<bool>(key_).clear(widget); }

// Finding a value is enough: the bool itself is not read.
bool WidgetMark::isOn(const Gtk::Widget& widget) const { return KeptOnObject<bool>(key_).find(widget) != nullptr; }

}  // namespace quiverleaf::Accessibility
