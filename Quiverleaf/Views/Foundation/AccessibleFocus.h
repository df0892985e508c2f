// Where the keyboard's focus goes for assistive technologies: when a window's first focus is told, and which
// controls Tab passes over.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace quiverleaf::Accessibility {

// Gives the widget the focus once its window is shown, or at once when it is. GTK announces a window to assistive
// technologies as soon as a focus is set in it: set before the window is shown, that announcement comes before
// the window's role is settled, and a screen reader then meets an unnamed, never showing filler instead of a frame.
void focusWhenShown(Gtk::Window& window, Gtk::Widget& widget);
// The window's focus is told to assistive technologies again, as if it had just come: for one whose first focus
// went out before a screen reader could hear it.
void tellFocusAgain(Gtk::Window& window);
// GTK tells a window's focus as it moves, and not again as the window comes back to the front: a focus moved while
// the window was behind another (given back as a command of the menu bar opened a window) was never heard, and a
// screen reader said only the window's name when it came back. The window tells such a focus as it comes back.
void tellsAFocusMovedWhileBehind(Gtk::Window& window);

// A row's secondary action (inspecting the evidence, opening the destination) is no stop of its own for Tab:
// the keyboard reaches it from the row's main control with the arrow keys or the row's menu.
void markSecondary(Gtk::Widget& widget);
bool isSecondary(const Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
