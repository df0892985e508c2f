// GTK reads an object that has no name by its type's name ("GtkBox", "gtkmm__GtkWidget"): to a screen reader's
// user that is no name, and worse than none.
#pragma once

#include <cctype>
#include <string_view>

#include <atspi/atspi.h>

namespace quiverleaf::testing {

// Whether the name is a type's name rather than a name of ours.
inline bool isTypeName(std::string_view name) {
    if (name.starts_with("gtkmm__")) return true;
    return name.size() > 3 && name.starts_with("Gtk") && std::isupper(static_cast<unsigned char>(name[3])) &&
           name.find(' ') == std::string_view::npos;
}

// Whether the object takes room on the screen. GTK 4.8 tells only of windows whether they are showing, and reads
// what it never showed (the pages of a stack never visited) with what it shows; what a window never showed never
// had a size. Objects without a place of their own on the screen (a page of a stack) count as shown.
inline bool takesRoomOnScreen(AtspiAccessible* object) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component) return true;
    GError* error = nullptr;
    AtspiRect* extents = atspi_component_get_extents(component, ATSPI_COORD_TYPE_WINDOW, &error);
    g_clear_error(&error);
    g_object_unref(component);
    const bool room = extents && extents->width > 0 && extents->height > 0;
    g_free(extents);
    return room;
}

}  // namespace quiverleaf::testing
