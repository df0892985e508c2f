// The labels the Schema and Access panes build their rows from, shown as given.
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/Symbol.h"

namespace quiverleaf::InspectionWidgets {

enum class Tint { none, green, orange };

Gtk::Label* caption(const std::string& text, bool selectable, bool secondary = true);
Gtk::Label* subheadline(const std::string& text, bool selectable, int weight = 400);
// The headline style: body size, semibold.
Gtk::Label* headline(const std::string& text, bool selectable = false);
// A symbol beside a headline, both tinted.
Gtk::Box* statusLabel(Symbol symbol, const std::string& title, Tint tint);

}  // namespace quiverleaf::InspectionWidgets
