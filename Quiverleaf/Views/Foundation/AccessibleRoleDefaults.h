// The roles the toolkit's classes read as when no call of ours gives a widget one, set once for each class.
#pragma once

#include <span>

#include <gtk/gtk.h>

namespace quiverleaf::Accessibility {

// A class whose widgets read as another role than GTK 4.8 gives them, and why.
struct ClassRole {
    GType (*type)();
    GtkAccessibleRole role;
    const char* reason;
};

// The classes set, each with the classes derived from it afterwards that set no role of their own.
std::span<const ClassRole> classRoles();

// Sets the roles of the classes above. Once, before the first widget is made: a class derived earlier (gtkmm
// derives each class of the toolkit as its first widget is made) keeps the role it copied then. A box that must
// still read as a group is made one where it is built (setName, makeGroup).
void installRoleDefaults();

}  // namespace quiverleaf::Accessibility
