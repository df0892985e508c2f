// Where a widget stands among its siblings ("Row 3 of 850"), as a screen reader reads it.
#pragma once

#include <cstddef>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Where the widget stands ("Row 3 of 850"), read after its name: GTK keeps a position to itself on the accessibility
// bus, so the focused control says it. Part of the name rather than of the description: GTK 4.8 tells a screen reader
// of a control's description again once the control has the focus, and the place would be read twice. A widget
// with no name of its own says it after its description. Replaces the place it said before.
void setPlace(Gtk::Widget& widget, const std::string& place);
// The place the widget says; empty when it says none.
std::string placeOf(const Gtk::Widget& widget);
// Both at once, told as one change: a screen reader reads every change of the focused control's name.
void setNameAndPlace(Gtk::Widget& widget, const std::string& name, const std::string& place);
// "3 of 850": the widget's place among its siblings, counting those not built.
void setPosition(Gtk::Widget& widget, std::size_t position, std::size_t setSize);

}  // namespace quiverleaf::Accessibility
