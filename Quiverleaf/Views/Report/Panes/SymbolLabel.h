// A symbol and a text in one row; the text is shown as given.
#pragma once

#include <string>

#include <gtkmm/box.h>

#include "Quiverleaf/Model/Foundation/Symbol.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

Gtk::Box* makeSymbolLabel(Symbol symbol, const std::string& text, const ViewStyle::LabelStyle& style);

}  // namespace quiverleaf
