#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"

namespace quiverleaf::Accessibility {

void tellNow(Gtk::Widget& widget) {
    // Setting a property again tells nothing while GTK keeps the control to itself. A change of whether the control
    // takes the focus makes GTK show it to assistive technologies at once, with all it kept; the control takes the
    // focus as before. Without a window GTK shows a control to no one yet.
    if (widget.has_focus() || !widget.get_root()) return;
    // Only a description is read again: the rest a screen reader takes as what it has just read. Told before the
    // focus in the same turn, a state would be read as a change of the control it finds focused ("collapsed").
    if (descriptionOf(widget).empty() && widget.get_tooltip_text().empty()) return;
    const bool focusable = widget.get_focusable();
    widget.set_focusable(!focusable);
    widget.set_focusable(focusable);
}

}  // namespace quiverleaf::Accessibility
