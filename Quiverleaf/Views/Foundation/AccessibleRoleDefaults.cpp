#include "Quiverleaf/Views/Foundation/AccessibleRoleDefaults.h"

#include <gtkmm/widget.h>

namespace quiverleaf::Accessibility {

namespace {

// The class gtkmm derives from GtkWidget for every widget of this program drawn by its own code (a row, the list,
// a clamp); none when it would be the toolkit's GtkWidget itself, which every widget falls back on.
GType ourOwnWidgets() {
    const GType type = Gtk::Widget::get_type();
    return type == GTK_TYPE_WIDGET ? G_TYPE_INVALID : type;
}

// GTK 4.8 reads a widget whose class sets no role (GTK_ACCESSIBLE_ROLE_WIDGET) and that has no name by its type's
// name ("gtkmm__GtkOverlay", "GtkRange"); each class here only lays out or draws what a named widget beside it says.
constexpr ClassRole kClassRoles[] = {
    {gtk_box_get_type, GTK_ACCESSIBLE_ROLE_GENERIC,
     "a box only lays out, as in later GTK: 4.8 makes each a group, which a screen reader examines at every focus "
     "below it, and a report row lies under half a dozen"},
    {gtk_overlay_get_type, GTK_ACCESSIBLE_ROLE_GENERIC, "lays out only: a busy sign over a thumbnail, say"},
    {gtk_frame_get_type, GTK_ACCESSIBLE_ROLE_GENERIC, "draws a border around a part named by its headline"},
    {gtk_paned_get_type, GTK_ACCESSIBLE_ROLE_GENERIC, "lays out the sidebar beside the report"},
    {gtk_drawing_area_get_type, GTK_ACCESSIBLE_ROLE_GENERIC, "draws a picture that the text beside it says"},
    {gtk_spinner_get_type, GTK_ACCESSIBLE_ROLE_GENERIC, "shows that work goes on, which the status text says"},
    {gtk_range_get_type, GTK_ACCESSIBLE_ROLE_GENERIC,
     "the part inside a scroll bar that moves: the scroll bar itself is the control (a scale sets its own role)"},
    {ourOwnWidgets, GTK_ACCESSIBLE_ROLE_GENERIC,
     "our own widgets lay out or draw; one that is a control or a list sets a role of its own"},
};

}  // namespace

std::span<const ClassRole> classRoles() { return kClassRoles; }

void installRoleDefaults() {
    static const bool installed = [] {
        for (const auto& each : kClassRoles) {
            const GType type = each.type();
            if (type == G_TYPE_INVALID) continue;
            // Kept: a class let go of would be made again with the role its own initialisation gives it.
            gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(g_type_class_ref(type)), each.role);
        }
        return true;
    }();
    (void)installed;
}

}  // namespace quiverleaf::Accessibility
