// The buttons and spacing the Schema and Access panes lay their rows out with.
#pragma once

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "Quiverleaf/Model/Foundation/Symbol.h"

namespace quiverleaf::InspectionWidgets {

Gtk::Box* vertical(int spacing);
// An expanding gap that pushes what follows to the trailing edge.
Gtk::Widget* flexibleSpace();
Gtk::Button* textButton(const std::string& title, std::function<void()> action);
// A flat symbol, named by its help text.
Gtk::Button* iconButton(Symbol symbol, const std::string& help, std::function<void()> action);

}  // namespace quiverleaf::InspectionWidgets
