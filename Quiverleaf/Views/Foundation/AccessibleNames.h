// The name a screen reader reads for a widget. Every name the views give goes through here, so one rule holds for
// all of them: a name of any length is read in one breath, and the widget's place follows it.
#pragma once

#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// The name a screen reader reads; without one GTK offers the widget's type name ("gtkmm__GtkButton").
void setName(Gtk::Widget& widget, const std::string& name);
// The name given to the widget, else the text it shows (a label's, a button's), else its tooltip; without its place.
std::string nameOf(const Gtk::Widget& widget);
// What a screen reader reads as the widget's name now: the name given and its place.
std::string spokenNameOf(const Gtk::Widget& widget);

// Whether the widget's place is said in its name rather than in its description: a heading is read by the text it
// shows, not by its name, and one without a name has no name to say it with.
bool saysPlaceInName(const Gtk::Widget& widget);
// Tells assistive technologies the name composed of what is kept now, when it changed.
void tellName(Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
