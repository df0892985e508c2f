#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"

#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"

namespace quiverleaf::Accessibility {

void flushPendingAccessibleState(Gtk::Widget& widget) {
    if (widget.has_focus() || !widget.get_root()) return;
    // Setting a property again tells nothing while GTK keeps the control to itself; a change of whether the control
    // takes the focus makes GTK show it at once. The control takes the focus as before.
    const bool focusable = widget.get_focusable();
    widget.set_focusable(!focusable);
    widget.set_focusable(focusable);
}

void tellBeforeFocus(Gtk::Widget& widget) {
    if (descriptionOf(widget).empty() && widget.get_tooltip_text().empty()) return;
    flushPendingAccessibleState(widget);
}

}  // namespace quiverleaf::Accessibility
