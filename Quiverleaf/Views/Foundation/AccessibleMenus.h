// The names menus and the pages of stacks read: GTK would call each by its type.
#pragma once

#include <string>

#include <gtkmm/popovermenu.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

namespace quiverleaf::Accessibility {

// Every page of the stacks GTK keeps inside one of its widgets, which no one titles, reads the name given.
void nameStackPagesWithin(Gtk::Widget& widget, const std::string& name);
// A menu reads the name of what opened it ("File", "Copy and export"), as do the pages it shows submenus on; GTK
// would call it by its type. Holds for the menu's later contents too: GTK builds them anew with each new model.
void nameMenu(Gtk::PopoverMenu& menu, const std::string& name);
// Whether the menu was given a name.
bool isNamedMenu(const Gtk::PopoverMenu& menu);
// A row's menu of actions, named after the row's text: "Row actions: Tomatoes want sun".
void nameRowMenu(Gtk::PopoverMenu& menu, const std::string& rowText);
// The window's menu bar by the window's title, and each of its menus by the title that opens it.
void nameMenuBar(Gtk::Window& window);

}  // namespace quiverleaf::Accessibility
