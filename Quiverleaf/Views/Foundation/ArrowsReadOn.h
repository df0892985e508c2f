// Down and Up as a screen reader's user reads a window: from stop to stop in the order Tab takes.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Fields and text views keep their arrows; every other stop goes on with Down and back with Up in Tab's order.
bool takesArrowKeys(const Gtk::Widget* widget);
// Whether Down (or Up) is the widget's own: a field's always, a text view's while its caret has a line left to
// read that way. Past a text's last line the arrow reads on.
bool keepsVerticalArrow(const Gtk::Widget* widget, bool down);

// Down and Up, without modifiers, move the focus inside the area as Tab and Shift+Tab do, and stay inside it at
// either end; a text view's arrows move its caret line by line, and on past its last line or back before its first. GTK's own arrows go by where things lie: a control beside a text, not below it, is never reached
// with Down, and a selectable text would move its caret first.
void readsOnWithArrows(Gtk::Widget& area);

}  // namespace quiverleaf::Accessibility
