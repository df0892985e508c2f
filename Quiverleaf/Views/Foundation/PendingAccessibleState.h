// GTK 4.8 keeps every change of a control to itself until assistive technologies first meet the control, and the
// focus is what first shows a control to them: the changes it kept (name, description, states) come right after
// the focus, and a screen reader then reads the description a second time.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Tells them now, before the focus comes to the control, while a screen reader still reads another one; a control
// with the focus has told them already.
void tellNow(Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
