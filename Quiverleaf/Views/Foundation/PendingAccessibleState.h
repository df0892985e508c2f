// GTK 4.8 keeps every change of a control to itself until assistive technologies first meet the control, and the
// focus is what first shows a control to them: the changes it kept (name, description, states) come right after
// the focus, and a screen reader reads them as news of the control it has just read ("Level 2. | Level 2",
// "selected | selected"). Flushing shows the control to them earlier, with everything it kept; from then on each
// change is told as it happens.
#pragma once

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

// Shows the control to assistive technologies now, with all it kept. Nothing for a control that has the focus (it
// has told them already) or has no window yet (GTK shows it to no one before).
void flushPendingAccessibleState(Gtk::Widget& widget);
// Flushes once a frame has drawn the control: for one whose role and states are set as it is built. Not inside a
// container that tells its controls before their focus itself.
void flushPendingAccessibleStateOnceDrawn(Gtk::Widget& widget);
// The container tells each control before the focus comes to it (tellBeforeFocus), as a long list does: controls
// flushed as they are drawn would send assistive technologies their states on every scroll.
void tellsItsControlsBeforeTheirFocus(Gtk::Widget& container);
// Just before the focus comes to the control, while a screen reader still reads another one: flushed when it keeps
// a description, which would be read a second time; nothing once the control was flushed, which then keeps nothing. Kept states alone are left: flushed in the same turn as the
// focus, a state would be read as a change of the control the reader finds focused ("collapsed").
void tellBeforeFocus(Gtk::Widget& widget);

}  // namespace quiverleaf::Accessibility
