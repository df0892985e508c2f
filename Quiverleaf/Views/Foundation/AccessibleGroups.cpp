/*
 * Gives widgets the group role; a box being named gets it only while unrealized and still generic.
 */
#include "Quiverleaf/Views/Foundation/AccessibleGroups.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>

namespace quiverleaf::Accessibility {

void makeGroup(Gtk::Widget& widget) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
}

void makeNamedBoxAGroup(Gtk::Widget& widget) {
    if (!dynamic_cast<Gtk::Box*>(&widget) || widget.get_realized()) return;
    // A box made a list, say, stays a list when named.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())) == GTK_ACCESSIBLE_ROLE_GENERIC)
        makeGroup(widget);
}

}  // namespace quiverleaf::Accessibility
