#include "Quiverleaf/Views/Foundation/ShownPart.h"

#include <glib-object.h>

namespace quiverleaf {

namespace {

GQuark followerQuark() {
    static const GQuark quark = g_quark_from_static_string("quiverleaf-shown-part-follower");
    return quark;
}

// In C: a row holds thousands of widgets, and wrapping each for C++ costs more than the walk.
void tell(GtkWidget* widget, const ShownPart& part) {
    if (auto* follower = static_cast<ShownPartFollower*>(g_object_get_qdata(G_OBJECT(widget), followerQuark()))) {
        follower->showPart(part);
        return;
    }
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        tell(child, part);
}

}  // namespace

void markShownPartFollower(Gtk::Widget& widget, ShownPartFollower& follower) {
    g_object_set_qdata(G_OBJECT(widget.gobj()), followerQuark(), &follower);
}

void tellShownPart(Gtk::Widget& item, const ShownPart& part) { tell(item.gobj(), part); }

}  // namespace quiverleaf
