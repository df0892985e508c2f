// What a screen reader reads after a widget's name: a hint, the caption drawn beside a value, the widget's place
// where its name cannot carry it, or news the widget tells for now.
#pragma once

#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Read after the name, as a hint.
void setDescription(Gtk::Widget& widget, const std::string& description);
// What the widget says after its name now: its own description and place, or the news it tells.
std::string descriptionOf(const Gtk::Widget& widget);
// Tells assistive technologies the description composed of what is kept now, when it changed: a screen reader
// reads every change of the focused control's description.
void tellDescription(Gtk::Widget& widget);

// GTK 4.8 tells a widget's tooltip as its description, after the name. A tooltip that only says the name again (the
// name given, or a label's text) is not said a second time: the description is then what this program gave, if
// anything.
void tellTooltip(Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
