// Which boxes a screen reader meets as groups. A box only lays out (AccessibleRoleDefaults); a box that someone
// names, or that carries the tooltip of the controls it holds, is a region of its own, which a screen reader names
// as the focus enters it. A role is fixed once the widget is first shown.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// A part read as a group by its name or its tooltip, though it only lays out its controls (a switch with the words
// beside it, under one tooltip). Only before the widget is first shown.
void makeGroup(Gtk::Widget& widget);
// A box being named becomes a group, unless it was given a role of its own; nothing once it is shown.
void makeNamedBoxAGroup(Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
